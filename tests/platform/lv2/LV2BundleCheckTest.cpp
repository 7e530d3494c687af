// The look at LV2 bundles before lilv reads them: generated bundles, sound and damaged (nesting
// past the limit in the manifest or a data file, a FIFO or a device among the named files, a file
// past the size limit, files named by absolute URI or through a base directive), and brackets
// that only look like nesting (in strings, long strings, comments and IRIs), and what hides behind
// the ways Turtle names a file and reads a string (files named by prefixed name, the long-string
// quirk of serd). Every installed Debian bundle passes.
#include "platform/lv2/LV2BundleCheck.hpp"

#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tq::lv2BundleProblem;

const std::string kPrefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

std::string nested(std::size_t levels) {
    std::string text = "<urn:x> rdfs:label ";
    for (std::size_t i = 0; i < levels; ++i)
        text += "[ rdfs:label ";
    text += "\"x\"";
    for (std::size_t i = 0; i < levels; ++i)
        text += " ]";
    return text + " .\n";
}

std::string manifestNaming(const std::string& data) {
    return kPrefixes + "<urn:x> a lv2:Plugin ; lv2:binary <plugin.so> ; rdfs:seeAlso <" + data + "> .\n";
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class LV2BundleCheck : public ::testing::Test {
  protected:
    tq::testsupport::ScratchFolder scratch{"tq-lv2-check."};
    fs::path bundle = fs::path(scratch.path()) / "b.lv2";
    std::optional<std::string> check() { return lv2BundleProblem(bundle.string()); }
};

TEST_F(LV2BundleCheck, NestingIsCountedOnlyOutsideStringsCommentsAndIRIs) {
    const std::string brackets(300, '[');
    struct Case {
        const char* what;
        std::string data;
        bool refused;
    } cases[] = {
        {"at the limit", kPrefixes + nested(tq::kMaxTurtleDepth), false},
        {"one past the limit", kPrefixes + nested(tq::kMaxTurtleDepth + 1), true},
        {"collections count too", kPrefixes + "<urn:x> rdfs:label " + std::string(101, '(') + ".\n", true},
        {"a short string", kPrefixes + "<urn:x> rdfs:label \"" + brackets + "\\\" [\" .\n", false},
        {"a single-quoted string", kPrefixes + "<urn:x> rdfs:label '" + brackets + "' .\n", false},
        {"a long string with quotes inside",
         kPrefixes + "<urn:x> rdfs:label \"\"\"a \"quoted\" \"\"" + brackets + "\"\"\" .\n", false},
        {"an empty string, then nesting", kPrefixes + "<urn:x> rdfs:label \"\" .\n" + nested(150), true},
        {"a comment", kPrefixes + "# " + brackets + "\n<urn:x> rdfs:label 1 .\n", false},
        {"an IRI", kPrefixes + "<urn:x> rdfs:label <urn:" + brackets + "> .\n", false},
        {"past a NUL byte, which the reader reads past", kPrefixes + std::string(1, '\0') + nested(500),
         true},
        {"an escaped name character is no comment", kPrefixes + "<urn:x> rdfs:label ex:a\\#" + nested(150),
         true},
        {"a short string ends at its line", kPrefixes + "<urn:x> rdfs:label \"open\n" + nested(150), true},
        // serd takes the character after a quote in a long string along as text, a backslash too.
        {"the long string \"\"\"a\"\\\"\"\" ends at its last three quotes",
         kPrefixes + "<urn:x> rdfs:label \"\"\"a\"\\\"\"\" .\n" + nested(150), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(bundle / "manifest.ttl", manifestNaming("data.ttl"));
        write(bundle / "data.ttl", c.data);
        const auto problem = check();
        EXPECT_EQ(problem.has_value(), c.refused) << problem.value_or("");
        if (c.refused && problem) {
            EXPECT_EQ(problem->rfind("data.ttl nests ", 0), 0u) << *problem;
        }
    }
}

TEST_F(LV2BundleCheck, ADeepManifestIsRefusedBeforeAnythingElse) {
    // The shape that ends a program whose parser recurses per level.
    write(bundle / "manifest.ttl", kPrefixes + nested(40000));
    EXPECT_EQ(check(), "manifest.ttl nests blank nodes or collections more than 100 levels deep.");
}

TEST_F(LV2BundleCheck, AFIFOOrDeviceAmongTheNamedFilesIsRefusedAtOnce) {
    // Nobody ever writes to these FIFOs: a blocking open would wait for ever.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string problem;
    } cases[] = {
        {"a FIFO as a data file",
         [&] {
             write(bundle / "manifest.ttl", manifestNaming("data.ttl"));
             ASSERT_EQ(mkfifo((bundle / "data.ttl").c_str(), 0600), 0);
         },
         "data.ttl is not a regular file."},
        {"a FIFO as the manifest",
         [&] {
             fs::create_directories(bundle);
             ASSERT_EQ(mkfifo((bundle / "manifest.ttl").c_str(), 0600), 0);
         },
         "manifest.ttl is not a regular file."},
        {"a device as the binary",
         [&] {
             write(bundle / "manifest.ttl", manifestNaming("data.ttl"));
             write(bundle / "data.ttl", kPrefixes);
             fs::create_symlink("/dev/zero", bundle / "plugin.so");
         },
         "plugin.so is not a regular file."},
        {"a FIFO named by an absolute file URI",
         [&] {
             ASSERT_EQ(mkfifo(scratch.file("outside").c_str(), 0600), 0);
             write(bundle / "manifest.ttl", manifestNaming("file://" + scratch.file("outside")));
         },
         scratch.file("outside") + " is not a regular file."},
        {"a FIFO two references deep, after a base directive",
         [&] {
             write(bundle / "manifest.ttl", manifestNaming("data.ttl"));
             write(bundle / "data.ttl",
                   "@base <file://" + scratch.path() +
                       "/elsewhere/> .\n"
                       "<urn:x> <http://www.w3.org/2000/01/rdf-schema#seeAlso> <more.ttl> .\n");
             fs::create_directories(scratch.file("elsewhere"));
             ASSERT_EQ(mkfifo(scratch.file("elsewhere/more.ttl").c_str(), 0600), 0);
         },
         scratch.file("elsewhere/more.ttl") + " is not a regular file."},
        {"a FIFO named by a prefixed name",
         [&] {
             write(bundle / "manifest.ttl", kPrefixes + "@prefix here: <./> .\n"
                                                        "<urn:x> a lv2:Plugin ; rdfs:seeAlso here:data.ttl .\n");
             ASSERT_EQ(mkfifo((bundle / "data.ttl").c_str(), 0600), 0);
         },
         "data.ttl is not a regular file."},
        {"a FIFO named by a prefixed name of a SPARQL-style prefix, behind the long-string quirk",
         [&] {
             write(bundle / "manifest.ttl",
                   kPrefixes + "PREFIX here: <sub/>\n<urn:x> rdfs:label \"\"\"a\"\\\"\"\" ; rdfs:seeAlso here:data.ttl.\n");
             fs::create_directories(bundle / "sub");
             ASSERT_EQ(mkfifo((bundle / "sub" / "data.ttl").c_str(), 0600), 0);
         },
         "sub/data.ttl is not a regular file."},
        {"a FIFO named through the empty prefix, declared after a base",
         [&] {
             write(bundle / "manifest.ttl", kPrefixes + "@base <file://" + scratch.path() +
                                                "/elsewhere/> .\n@prefix : <> .\n<urn:x> rdfs:seeAlso :more.ttl .\n");
             fs::create_directories(scratch.file("elsewhere"));
             ASSERT_EQ(mkfifo(scratch.file("elsewhere/more.ttl").c_str(), 0600), 0);
         },
         scratch.file("elsewhere/more.ttl") + " is not a regular file."},
        {"deep nesting in a data file named by a prefixed name",
         [&] {
             write(bundle / "manifest.ttl", kPrefixes + "@prefix here: <./> .\n"
                                                        "<urn:x> a lv2:Plugin ; rdfs:seeAlso here:data.ttl .\n");
             write(bundle / "data.ttl", kPrefixes + nested(400000));
         },
         "data.ttl nests blank nodes or collections more than 100 levels deep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bundle);
        fs::remove(scratch.file("outside"));
        fs::remove_all(scratch.file("elsewhere"));
        c.make();
        EXPECT_EQ(check(), c.problem);
    }
}

TEST_F(LV2BundleCheck, SizeLimitAndFilesThatAreFine) {
    write(bundle / "manifest.ttl", manifestNaming("data.ttl"));
    write(bundle / "data.ttl", std::string(tq::kMaxTurtleBytes + 1, ' '));
    EXPECT_EQ(check(), "data.ttl is larger than 16 MB.");

    // A sound bundle: a missing file, a self reference, the bundle folder and a binary are fine.
    write(bundle / "data.ttl", kPrefixes + "<> rdfs:seeAlso <missing.ttl>, <./>, <#self> .\n" + nested(5));
    fs::copy_file("/usr/lib/lv2/mda.lv2/Ambience.so", bundle / "plugin.so");
    EXPECT_EQ(check(), std::nullopt);
    // A folder without a manifest is no bundle at all.
    EXPECT_EQ(lv2BundleProblem(scratch.path()), std::nullopt);
}

TEST(LV2BundleCheckInstalled, EveryInstalledBundlePasses) {
    int bundles = 0;
    for (const auto& entry : fs::directory_iterator("/usr/lib/lv2")) {
        if (!entry.is_directory()) continue;
        ++bundles;
        EXPECT_EQ(lv2BundleProblem(entry.path().string()), std::nullopt) << entry.path();
    }
    EXPECT_GT(bundles, 10);
}

} // namespace
