#include "tz/ui/lists/TzListIcons.h"

#include <QPainter>

std::vector<QPixmap> TzRecordIcons(int size, int kinds) {
    std::vector<QPixmap> icons;
    for (int kind = 0; kind < kinds; ++kind) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        const int m = size / 8;
        const QRect page(m + 1, m / 2, size - 2 * m - 2, size - m - 1);
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(kind == int(TzRecordIcon::Pale) ? QColor(255, 250, 210) : Qt::white);
        p.drawRect(page);
        p.setPen(QPen(QColor(70, 90, 140), 1));
        for (int y = page.top() + size / 4; y < page.bottom() - 1; y += size / 6 + 1)
            p.drawLine(page.left() + 2, y, page.right() - 2, y);
        if (kind == int(TzRecordIcon::CrossedOut)) {
            p.setPen(QPen(QColor(200, 0, 0), size / 8 + 1));
            p.drawLine(page.topLeft(), page.bottomRight());
            p.drawLine(page.topRight(), page.bottomLeft());
        }
        icons.push_back(pixmap);
    }
    return icons;
}

std::vector<QPixmap> TzMarkIcons() {
    std::vector<QPixmap> icons;
    for (int ticked = 0; ticked < 2; ++ticked) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 11, 11);
        if (ticked) {
            p.setPen(QPen(QColor(0, 110, 0), 2));
            p.drawLine(4, 8, 7, 11);
            p.drawLine(7, 11, 12, 4);
        }
        icons.push_back(pixmap);
    }
    return icons;
}
