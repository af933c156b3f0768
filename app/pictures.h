#pragma once

#include <QIcon>
#include <QPixmap>

namespace pavora {

// The program's pictures, drawn rather than shipped as image files.
QIcon programIcon();
QIcon programWarningIcon(); // the tray's icon while a failure stands
QPixmap connectPicture();   // 32 x 32, the connect button's
QPixmap startPicture();     // 32 x 32, the push button's

} // namespace pavora
