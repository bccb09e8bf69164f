#include "cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPoint>

Point Get_Cursor_Pos() {
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
}

void Set_Cursor_Pos(std::int32_t x, std::int32_t y) {
    QCursor::setPos(x, y);
}
