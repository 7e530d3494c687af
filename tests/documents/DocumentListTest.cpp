#include "main/documents/DocumentList.hpp"

#include <gtest/gtest.h>

namespace {

tq::DocumentList three() {
    tq::DocumentList list;
    for (const char* name : {"a", "b", "c"}) {
        tq::Session session;
        session.name = name;
        list.sessions.push_back(session);
    }
    return list;
}

QString names(const tq::DocumentList& list) {
    QString text;
    for (const auto& session : list.sessions)
        text += session.name;
    return text;
}

TEST(DocumentList, MovesTabsOnlyBetweenTwoDifferentOpenDocuments) {
    struct Case {
        int from, to, active;
        const char* order;
        int current;
    };
    const Case cases[] = {
        {0, 2, 0, "bca", 2},
        {2, 0, 0, "cab", 1},
        {1, 2, 2, "acb", 1},
        {1, 1, 1, "abc", 1},
    };
    for (const Case& test : cases) {
        tq::DocumentList list = three();
        list.current = test.active;
        const bool moved =
            list.moveTab(list.sessions[size_t(test.from)].id, list.sessions[size_t(test.to)].id);
        EXPECT_EQ(moved, test.from != test.to);
        EXPECT_EQ(names(list), test.order);
        EXPECT_EQ(list.current, test.current);
    }
    tq::DocumentList list = three();
    EXPECT_FALSE(list.moveTab(tq::Uuid::random(), list.sessions[0].id));
    EXPECT_EQ(names(list), "abc");
}

TEST(DocumentList, TheEmptyDocumentStandsInWhileNoFileIsOpen) {
    tq::DocumentList list;
    EXPECT_FALSE(list.hasFile());
    EXPECT_EQ(list.activeSession(), nullptr);
    EXPECT_EQ(list.active().clip.channelCount(), 1u);
    list = three();
    list.current = 3;
    EXPECT_FALSE(list.hasFile());
    list.current = 2;
    EXPECT_EQ(list.active().name, "c");
}

TEST(TabViewState, FitsTheDocumentItReturnsTo) {
    const tq::AudioClip twoSeconds = tq::AudioClip::fromSamples({tq::Samples(2000), tq::Samples(2000)}, 1000);
    tq::TabViewState view;
    view.selection = tq::TimeRange{1, 2};
    view.channel = 1;
    view.playhead = 5;
    tq::TabViewState fitted = view.fittedTo(twoSeconds);
    EXPECT_TRUE(fitted.selection);
    EXPECT_EQ(fitted.channel, 1);
    EXPECT_EQ(fitted.playhead, 2);
    view.selection = tq::TimeRange{1, 2.001};
    view.channel = 2;
    fitted = view.fittedTo(twoSeconds);
    EXPECT_FALSE(fitted.selection);
    EXPECT_FALSE(fitted.channel);
    view.channel = -1;
    EXPECT_FALSE(view.fittedTo(twoSeconds).channel);
}

} // namespace
