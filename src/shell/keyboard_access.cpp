// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "keyboard_access.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>

namespace vok {

namespace {

// The first control of the page in the order Tab goes through them.
QWidget* FirstControl(QWidget* page, const QWidget* window) {
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0)
            return w;
    }
    return nullptr;
}

// Gives the focus to the current page's first control at the window's first showing.
class FirstFocus : public QObject {
public:
    explicit FirstFocus(QMainWindow* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        window_->removeEventFilter(this);
        auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        if (QWidget* first = pages ? FirstControl(pages->currentWidget(), window_) : nullptr)
            first->setFocus(Qt::TabFocusReason);
        deleteLater();
        return false;
    }

private:
    QMainWindow* window_;
};

}  // namespace

void SetUpKeyboardAccess(QMainWindow* window) {
    auto* menuKey = new QAction(window);
    menuKey->setObjectName(QStringLiteral("MenuKey"));
    menuKey->setShortcut(Qt::Key_F10);
    menuKey->setShortcutContext(Qt::WindowShortcut);
    window->addAction(menuKey);
    QObject::connect(menuKey, &QAction::triggered, window, [window] {
        QMenuBar* bar = window->menuBar();
        if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
    });
    new FirstFocus(window);
}

}  // namespace vok
