// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/IconLater.h"

#include <QPainter>
#include <QSizeF>

#include <utility>

TIconLater::TIconLater(TMake Make) : m_make(std::move(Make)) {}

const QIcon &TIconLater::icon()
{
    if (!m_made) {
        m_made = true;
        m_icon = m_make();
    }
    return m_icon;
}

QPixmap TIconLater::pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State)
{
    return icon().pixmap(Size, 1.0, Mode, State);
}

QPixmap TIconLater::scaledPixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State, qreal Scale)
{
    // Size is in device pixels here; the icon wants the logical size and the ratio.
    if (!(Scale > 1.0))
        return pixmap(Size, Mode, State);
    return icon().pixmap((QSizeF(Size) / Scale).toSize(), Scale, Mode, State);
}

void TIconLater::paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State)
{
    icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
}

QSize TIconLater::actualSize(const QSize &Size, QIcon::Mode Mode, QIcon::State State)
{
    // The pixmap engine hands out its best picture scaled to fit: its size is the answer,
    // without the application's ratio that QIcon::actualSize would apply a second time.
    return icon().pixmap(Size, 1.0, Mode, State).size();
}

QList<QSize> TIconLater::availableSizes(QIcon::Mode Mode, QIcon::State State)
{
    return icon().availableSizes(Mode, State);
}

QString TIconLater::iconName()
{
    return icon().name();
}
