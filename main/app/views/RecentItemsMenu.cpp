#include "main/app/views/RecentItemsMenu.hpp"

#include "main/documents/RecentItems.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace tq {

RecentItemsMenu::RecentItemsMenu(Studio& studio, QWidget* parent) : QToolButton(parent), studio_(studio) {
    // "&&": a single ampersand would make the space after it a mnemonic (Alt+Space).
    setText(QStringLiteral("Recent files && projects"));
    setAccessibleName(QStringLiteral("Recent files & projects"));
    setIcon(SymbolTable::icon(QStringLiteral("clock"), textColor(), 13));
    setIconSize({13, 13});
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPopupMode(QToolButton::InstantPopup);
    setFont(systemFont(10));
    setStyleSheet(
        QStringLiteral(
            "QToolButton{color:%1;border:none;background:transparent;text-align:left;padding:3px 0px}"
            "QToolButton:hover{background:rgba(255,255,255,14);border-radius:4px}"
            "QToolButton::menu-indicator{image:none;width:0}")
            .arg(textColor().name()));
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &RecentItemsMenu::rebuild);
    rebuild();
}

QSize RecentItemsMenu::sizeHint() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    // As the tool button measures a label beside its icon ("&&" draws one ampersand).
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    const QSize content(option.iconSize.width() + 4 + text.width(),
                        std::max(option.iconSize.height(), text.height()));
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

void RecentItemsMenu::rebuild() {
    QMenu* list = menu();
    list->clear();
    RecentItems& store = studio_.recents();
    for (bool project : {false, true}) {
        list->addSection(project ? QStringLiteral("Projects") : QStringLiteral("Audio files"));
        bool any = false;
        for (const RecentEntry& entry : store.items()) {
            if (entry.project != project) continue;
            any = true;
            // A stored entry may be of any length: its title is elided in the middle.
            QAction* action = list->addAction(
                elidedInMiddle(QFileInfo(entry.path).fileName(), list->font(), recentTitleWidth));
            action->setToolTip(boundedText(entry.path, recentPathCharacters));
            action->setEnabled(!studio_.busy());
            connect(action, &QAction::triggered, this, [this, entry] { studio_.openRecent(entry); });
        }
        if (!any) list->addAction(QStringLiteral("None yet"))->setEnabled(false);
    }
    list->addSeparator();
    QAction* clear = list->addAction(QStringLiteral("Clear recent history"));
    clear->setToolTip(
        QStringLiteral("Clear the recent-file list. The audio and project files remain on disk."));
    clear->setEnabled(!store.items().empty());
    connect(clear, &QAction::triggered, this, [this] { studio_.recents().setItems({}); });
}

} // namespace tq

#include "moc_RecentItemsMenu.cpp"
