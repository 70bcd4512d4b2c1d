// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "about_window.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "build_settings.h"
#include "jpeg_picture.h"

// Qt resources of a static library are registered by hand; the macro must stand outside any namespace.
static void InitLogoResources() { Q_INIT_RESOURCE(logos); }

namespace vok {

namespace {

// Builds a modal About dialog whose version text is filled in late. The constructor lays out a
// panel with two stacked logos beside three caption lines, then the version and the web address,
// with an OK button below. It leaves version_ empty; event() and showEvent() both set it through
// FormActivate(), so the label has to exist before the dialog is shown or activated.
constexpr int LogoWidth = 80;
constexpr int LogoHeight = 73;

// A null image leaves an empty label of the same size, without an error. The label has fixed
// geometry and joins no layout, so two made with one parent cover the same rectangle.
QLabel* Picture(QWidget* parent, const char* name, const QString& resource) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(0, 0, LogoWidth, LogoHeight);
    const QImage image = LoadJpeg(resource);
    if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image));
    return label;
}

QLabel* Text(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

TPAbout::TPAbout(QWidget* parent) : QDialog(parent) {
    // Has to come before the Picture() calls below, which read the logos from these resources.
    InitLogoResources();
    setObjectName(QStringLiteral("PAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);

    // The product logo, and over it at the same place the maker's logo, which is the one seen.
    auto* image = new QWidget(panel);
    image->setObjectName(QStringLiteral("ImageAbout"));
    // The logo labels are in no layout and give this widget no size hint, so its size is set by
    // hand.
    image->setFixedSize(LogoWidth, LogoHeight);
    Picture(image, "ImageProduct", QStringLiteral(":/about/product_logo.jpg"));
    // If this picture does not load, its label stays transparent and the product logo shows
    // through.
    Picture(image, "ImageMaker", QStringLiteral(":/about/maker_logo.jpg"))->raise();

    auto* names = new QVBoxLayout;
    names->addWidget(Text(panel, "Label1", QStringLiteral("Конфигурирование")));
    names->addWidget(Text(panel, "Label2", QStringLiteral("Измерителей")));
    names->addWidget(Text(panel, "Label3", QStringLiteral("регуляторов")));
    names->addStretch();

    version_ = Text(panel, "VersionAbout", QString());
    auto* site = Text(panel, "WebAddress", QStringLiteral("www.vok-pribor.example"));
    site->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(image, 0, 0);
    grid->addLayout(names, 0, 1);
    grid->addWidget(version_, 1, 0, 1, 2);
    grid->addWidget(site, 2, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("AboutOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // Keeps the dialog at its size hint: the user cannot resize it, and it adapts when
    // FormActivate() changes the version text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPAbout::FormActivate() { version_->setText(QLatin1String(settings::ProgramVersion)); }

bool TPAbout::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// Covers a show that brings no activation; when both happen, the same text is just set twice.
void TPAbout::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

}  // namespace vok
