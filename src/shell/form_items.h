// Items of the window's drop-down lists, in order: the item index is the value the image holds
// (Medt stores index + 1). SetCom is filled at run time and has none here.
#pragma once

#include <QStringList>

namespace vok {

// The items of the named list; empty for a name that is not a list with fixed items.
QStringList ListItems(const QString& list);

}  // namespace vok
