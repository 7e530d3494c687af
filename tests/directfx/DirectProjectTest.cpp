// The "directEffects" key of project files: saved from the model through Studio, read back by
// plistutil and Python's plistlib, reopened under the new document's identity; projects written by
// plistlib that break a rule of the stored list fail to open with the message and open nothing; a
// project without the key shows the default modules.
#include "main/directfx/DirectModules.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/directfx/DirectModelFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <QUrl>

namespace tq {
namespace {

using testsupport::runProcess;
using testsupport::ScratchFolder;

class DirectProject : public DirectModelFixture {
  protected:
    // Writes a project with plistlib: 100 samples of audio at 48 kHz and `modules` (Python source
    // of a list, or None for no key) under "directEffects".
    std::string writeWithPlistlib(const std::string& name, const std::string& modules) {
        const std::string file = folder.file(name);
        const std::string script = R"(
import plistlib, sys, uuid
inf = float('inf'); nan = float('nan')
def module(kind, enabled=False, values=None, **extra):
    m = dict(extra)
    m.update({'id': str(uuid.uuid4()).upper(), 'kind': kind, 'enabled': enabled, 'values': values or {}})
    return m
kinds = ['Parametric EQ', 'Tone EQ', 'High-pass filter', 'Low-pass filter', 'Notch filter', 'Compressor',
         'Multiband mastering compressor', 'Peak limiter', 'Noise gate', 'De-hum', 'De-esser', 'Chorus',
         'Flanger', 'Tremolo', 'Saturation', 'Room reverb', 'Delay', 'Stereo width']
audio = [[0.1] * 100]
project = {'name': 'P', 'rate': 48000.0, 'original': audio, 'edited': audio}
modules = )" + modules + R"(
if modules is not None:
    project['directEffects'] = modules
plistlib.dump(project, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)";
        testsupport::writeFile(folder.file("write.py"), script);
        const auto result = runProcess({"/usr/bin/python3", folder.file("write.py"), file});
        EXPECT_EQ(result.exitCode, 0) << result.error;
        return file;
    }

    ScratchFolder folder{"direct-project-"};
};

TEST_F(DirectProject, SaveAndReopenKeepsModulesAndIdentitiesUnderTheNewDocument) {
    const Uuid file = open(AudioClip::fromSamples({Samples(4800, 0.2f)}, 48000), "take.wav");
    enable(EffectKind::compressor, {{"threshold", -18.5}});
    enable(EffectKind::parametric, {{"bands", 2}, {"b1g", -2.25}});
    const std::vector<RackEffect> saved = model().modules(file);

    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    const std::string path = folder.file("session.brdlwk");
    dialogs.saveAnswers.push_back(QString::fromStdString(path));
    studio->saveProject();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(studio->status(), "Session saved, including original and edited audio.");

    const auto xml = runProcess({"plistutil", "-i", path, "-f", "xml"});
    ASSERT_EQ(xml.exitCode, 0) << xml.error;
    EXPECT_NE(xml.output.find("<key>directEffects</key>"), std::string::npos);
    EXPECT_NE(xml.output.find(saved[5].id.text()), std::string::npos);
    const std::string check = R"(
import plistlib, sys
modules = plistlib.load(open(sys.argv[1], 'rb'))['directEffects']
print(len(modules))
for m in modules:
    print(m['id'], m['kind'], m['enabled'], sorted(m['values'].items()), sorted(m.keys()))
)";
    testsupport::writeFile(folder.file("check.py"), check);
    const auto listed = runProcess({"/usr/bin/python3", folder.file("check.py"), path});
    ASSERT_EQ(listed.exitCode, 0) << listed.error;
    EXPECT_EQ(listed.output.substr(0, 3), "18\n");
    EXPECT_NE(listed.output.find(saved[5].id.text() + " Compressor True [('threshold', -18.5)] "
                                                      "['enabled', 'id', 'kind', 'values']"),
              std::string::npos)
        << listed.output;

    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitIdle());
    const Uuid reopened = studio->active().id;
    ASSERT_NE(reopened, file);
    EXPECT_EQ(model().modules(reopened), saved);
    EXPECT_FALSE(model().canUndoSettings(reopened));
    // A file without a draft saves the 18 defaults.
    studio->closeTab(reopened, false);
    const Uuid fresh = open(AudioClip::fromSamples({Samples(4800, 0.2f)}, 48000), "fresh.wav");
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.file("fresh.brdlwk")));
    studio->saveProject();
    ASSERT_TRUE(waitIdle());
    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(folder.file("fresh.brdlwk"))));
    ASSERT_TRUE(waitIdle());
    EXPECT_NE(studio->active().id, fresh);
    EXPECT_EQ(model().modules(studio->active().id), directDefaultModules());
}

TEST_F(DirectProject, ListsBreakingARuleDoNotOpen) {
    struct Case {
        const char* name;
        const char* modules;
    };
    const std::vector<Case> cases = {
        {"nineteen", "[module(k) for k in kinds] + [module('Tone EQ')]"},
        {"repeated", "[module('Delay'), module('Delay')]"},
        {"vst3 kind", "[module('VST3 plug-in\u2026', True)]"},
        {"descriptor",
         "[module('Tone EQ', vst3={'path': '/usr/lib/vst3/a.vst3', 'classID': 'A' * 32, 'name': 'a', "
         "'state': b''})]"},
        {"102 values", "[module('Parametric EQ', values={'k%d' % i: 1.0 for i in range(102)})]"},
        {"NaN", "[module('Delay', values={'mix': nan})]"},
        {"+inf", "[module('Delay', values={'mix': inf})]"},
        {"-inf", "[module('Delay', values={'mix': -inf})]"},
    };
    for (const Case& c : cases) {
        const std::string path = writeWithPlistlib(std::string(c.name) + ".brdlwk", c.modules);
        const size_t before = studio->sessions().size();
        studio->openProject(QUrl::fromLocalFile(QString::fromStdString(path)));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(studio->status(), "Could not open session: Invalid direct module settings") << c.name;
        EXPECT_EQ(studio->sessions().size(), before) << c.name;
    }

    // Accepted: no key (the defaults), an empty list, a partial list in any order.
    const std::string none = writeWithPlistlib("none.brdlwk", "None");
    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(none)));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(studio->status(), "Saved session and processing settings opened.");
    EXPECT_EQ(&model().modules(studio->active().id), &directDefaultModules());
    const std::string partial =
        writeWithPlistlib("partial.brdlwk", "[module('Delay', True, {'mix': 30.0}), module('Tone EQ')]");
    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(partial)));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(studio->status(), "Saved session and processing settings opened.");
    const auto& modules = model().modules(studio->active().id);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].kind, EffectKind::delay);
    EXPECT_TRUE(modules[0].enabled);
    EXPECT_DOUBLE_EQ(modules[0].values.at("mix"), 30);
}

// A model whose list cannot be stored is not saved: the saved file must open again.
TEST_F(DirectProject, SavingRefusesAListTheReaderWouldRefuse) {
    const Uuid file = open(AudioClip::fromSamples({Samples(4800, 0.2f)}, 48000));
    RackEffect plugin(EffectKind::vst3);
    model().setDraft(file, {plugin});
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.file("bad.brdlwk")));
    studio->saveProject();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(studio->status(), "Could not save session: Invalid direct module settings");
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad.brdlwk")));
}

} // namespace
} // namespace tq
