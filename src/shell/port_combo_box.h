// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The port list SetCom: the eliding list that also says when it is about to open, so that the
// list can be taken again just before the operator sees it, and that takes a typed device path.
#pragma once

#include "eliding_widgets.h"

namespace vok {

class PortComboBox : public ElidingComboBox {
    Q_OBJECT
public:
    explicit PortComboBox(QWidget* parent = nullptr);
    void showPopup() override;

signals:
    void aboutToShowPopup();

protected:
    // The edit line shows the text itself; the cut label is for a list that has none.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vok
