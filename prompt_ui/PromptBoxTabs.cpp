/*
 * Builds and places the variant tabs and runs their context menu. A full rebuild replaces each
 * button from the variant list, while adding a variant inserts a single tab before the "+" tab.
 * Positions are computed by hand, not by a layout, so each change to the tab list has to be
 * followed by a reposition. Clicks and menu choices are passed on to the methods that edit the
 * variant list, and these in turn refresh the tabs.
 */
#include "PromptBox.h"

#include "TaggableTextEdit.h"
#include "VariantTabButton.h"

#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QAbstractButton>
#include <QMenu>

namespace vel {

namespace {

constexpr int tabWidth = 50;
constexpr int tabHeight = 20;
constexpr int addTabWidth = 30;
constexpr int firstTabX = 10;

QString css(ui_color::rgb colour)
{
    return ui_color::css(QColor(colour));
}

} // namespace

void PromptBox::setupVariantTabs()
{
    tabContainer = new QWidget(this);
    tabContainer->setObjectName(QStringLiteral("variantTabContainer"));
    // The rule names the container by object name so that it does not cascade to the tab buttons
    // inside.
    tabContainer->setStyleSheet(QStringLiteral("QWidget#variantTabContainer { background-color: transparent; }"));
    tabContainer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateVariantTabs();
}

void PromptBox::updateVariantTabs()
{
    if (!tabContainer)
        return;
    // Labels must be right before the buttons are made, as each button takes its label when
    // constructed.
    syncVariantLabels();
    for (QWidget* tab : std::as_const(tabs)) {
        // Hidden at once, because deleteLater leaves the old button alive until control returns to
        // the event loop.
        tab->hide();
        tab->deleteLater(); // may be the tab whose menu asked for the rebuild
    }
    tabs.clear();
    for (int i = 0; i < variantList.size(); ++i)
        tabs.append(createVariantTabButton(i));
    tabs.append(createAddTabButton());
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    for (QWidget* tab : std::as_const(tabs))
        tab->show();
    repositionVariantButtons();
    tabContainer->updateGeometry();
    adjustLineEditMargins();
}

// The "+" tab copies the Plus action button's text if that button has text and no icon; otherwise
// it uses the bundled icon.
QWidget* PromptBox::createAddTabButton()
{
    auto* add = new QPushButton(tabContainer);
    add->setFixedSize(addTabWidth, tabHeight);
    QAbstractButton* plus = buttons[int(ActionButton::Plus)];
    if (plus && plus->icon().isNull() && !plus->text().isEmpty()) {
        add->setText(plus->text());
    } else {
        add->setIcon(QIcon(QStringLiteral(":/images/icon_plus.png")));
        add->setIconSize(QSize(12, 12));
    }
    add->setStyleSheet(addButtonStyleSheet());
    add->setToolTip(tr("Add prompt variant tab"));
    connect(add, &QPushButton::clicked, this, &PromptBox::addVariant);
    return add;
}

QWidget* PromptBox::createVariantTabButton(int index)
{
    // The variant must already be in variantList, so callers append it before asking for its tab.
    if (!validIndex(index) || !tabContainer)
        return nullptr;
    auto* tab = new VariantTabButton(variantList[index].label, tabContainer);
    tab->setFixedSize(tabWidth, tabHeight);
    tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tab->setCheckable(true);
    tab->setChecked(index == activeIndex);
    // The handlers read this property when they fire instead of capturing the index, because
    // removeVariant renumbers the remaining tabs. After tab 1 of four is removed, the former tab 2
    // answers as 1.
    tab->setProperty("variantIndex", index);
    tab->setStyleSheet(variantTabStyleSheet(index));
    tab->setStrikeMark(!variantList[index].enabled);
    connect(tab, &QPushButton::clicked, this, [this, tab] {
        setActiveVariant(tab->property("variantIndex").toInt());
        updateVariantTabStates(); // a click on the active tab would otherwise uncheck it
    });
    tab->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tab, &QWidget::customContextMenuRequested, this, [this, tab](const QPoint& pos) {
        showTabMenu(tab->property("variantIndex").toInt(), tab->mapToGlobal(pos));
    });
    return tab;
}

void PromptBox::insertTabBeforeAdd(QWidget* tab)
{
    if (!tab)
        return;
    // The last entry is the "+" tab, so with three variants, and four tabs, the new tab goes in at
    // position 3. The lower bound of 0 covers an empty list.
    tabs.insert(qMax(qsizetype(0), tabs.size() - 1), tab);
    tab->show();
}

void PromptBox::repositionVariantButtons()
{
    const int n = int(variantList.size());
    // Between changing the variants and changing the tabs the two lists disagree, and indexing
    // would then hit the wrong button or run past the end.
    if (tabs.size() != n + 1)
        return;
    for (int i = 0; i < n; ++i)
        tabs[i]->setGeometry(firstTabX + tabWidth * i, 0, tabWidth, tabHeight);
    tabs[n]->setGeometry(firstTabX + tabWidth * n, 0, addTabWidth, tabHeight);
    // The 40 is firstTabX plus addTabWidth. Three variants put tabs at 10, 60 and 110 and the "+"
    // tab at 160, which ends at 190, the container's width.
    const QSize size(tabWidth * n + 40, tabHeight);
    tabContainer->setMinimumWidth(size.width());
    tabContainer->setFixedSize(size);
}

// Brings the existing buttons in line with activeIndex and the enabled flags without recreating
// them, so it is cheap enough to follow each click. It needs the tab list to be complete and does
// nothing otherwise.
void PromptBox::updateVariantTabStates()
{
    if (variantList.isEmpty() || tabs.size() != variantList.size() + 1)
        return;
    for (int i = 0; i < variantList.size(); ++i) {
        auto* tab = qobject_cast<VariantTabButton*>(tabs[i]);
        if (!tab)
            continue;
        tab->setChecked(i == activeIndex);
        tab->setStyleSheet(variantTabStyleSheet(i));
        tab->setStrikeMark(!variantList[i].enabled);
        tab->update();
    }
}

QString PromptBox::variantTabStyleSheet(int index) const
{
    if (!validIndex(index))
        return QString();
    const bool active = index == activeIndex;
    QString sheet = QStringLiteral("QPushButton {    background-color: %1;    border: 1px solid %3;    border-top: none;"
                                   "    border-right: none;    border-radius: 0;    color: %2;    font-size: 12px;"
                                   "    font-weight: normal;    text-align: center;}")
                        .arg(css(active ? ui_color::tab_active : ui_color::field_alt), css(ui_color::text),
                             css(ui_color::border_faint));
    // Only inactive tabs get a hover rule; the active one already has the background that hovering
    // would give.
    if (!active)
        sheet += QStringLiteral("QPushButton:hover { background-color: %1; color: %2; }")
                     .arg(css(ui_color::tab_active), css(ui_color::field_disabled));
    return sheet;
}

QString PromptBox::addButtonStyleSheet()
{
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-top: none; border-radius: 0;"
                          " color: %3; text-align: center; padding: 6px 0; }QPushButton:hover { background-color: %4; }")
        .arg(css(ui_color::field_alt), css(ui_color::border_faint), css(ui_color::text_body),
             css(ui_color::tab_active));
}

// Builds the menu from the current number of tabs and enabled tabs, then acts on the single action
// returned. With A enabled and B disabled, A offers neither disabling nor closing, while B offers
// both.
void PromptBox::showTabMenu(int index, const QPoint& globalPos)
{
    if (!validIndex(index))
        return;
    const int count = int(variantList.size());
    const bool enabled = variantList[index].enabled;
    int enabledCount = 0;
    for (const PromptVariant& variant : std::as_const(variantList))
        enabledCount += variant.enabled ? 1 : 0;
    // The last enabled tab can be neither disabled nor closed while other tabs exist.
    const bool mayLoseTab = !enabled || enabledCount > 1;

    QMenu menu(this);
    menu.setStyleSheet(menu_css());
    QAction* toggle = menu.addAction(enabled ? tr("Disable tab") : tr("Enable tab"));
    toggle->setVisible(mayLoseTab);
    QAction* close = menu.addAction(tr("Close tab"));
    // A lone tab may be closed even though it cannot be disabled, because closing it only resets
    // it to a clean one.
    close->setVisible(count == 1 || mayLoseTab);
    menu.addSeparator()->setVisible(toggle->isVisible() || close->isVisible());
    QAction* duplicate = menu.addAction(tr("Duplicate tab"));
    // These four stay null when there is one tab. The check for a null choice after the menu
    // closes must therefore come before the comparisons, or a dismissed menu would match one of
    // them.
    QAction* promptToAll = nullptr;
    QAction* ratioToAll = nullptr;
    QAction* closeAll = nullptr;
    QAction* closeOthers = nullptr;
    if (count > 1) {
        promptToAll = menu.addAction(tr("Use prompt in all tabs"));
        ratioToAll = menu.addAction(tr("Use aspect ratio in all tabs"));
        menu.addSeparator();
        closeAll = menu.addAction(tr("Close All Tabs"));
        closeOthers = menu.addAction(tr("Close All Except This"));
    }

    QAction* chosen = message_box::run_menu(&menu, globalPos);
    if (!chosen)
        return;
    if (chosen == toggle) {
        variantList[index].enabled = !variantList[index].enabled;
        updateVariantTabStates();
        emit variantsChanged();
    } else if (chosen == close) {
        // removeVariant refuses to drop the last variant, so a single tab has to take the reset
        // path.
        if (variantList.size() == 1)
            resetToSingleCleanTab();
        else
            removeVariant(index);
    } else if (chosen == duplicate) {
        duplicateVariant(index);
    } else if (chosen == promptToAll) {
        usePromptInAllTabs(index);
    } else if (chosen == ratioToAll) {
        useAspectRatioInAllTabs(index);
    } else if (chosen == closeAll) {
        resetToSingleCleanTab();
    } else if (chosen == closeOthers) {
        closeAllExcept(index);
    }
}

} // namespace vel
