// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QString>

#include <functional>

// An icon made at its first request, not when it is handed out: making some icons decodes
// files (and may load Qt's image plugins), which a start should not pay for pictures it may
// never draw. Every request goes to the icon made, so it looks the same as that icon.
class TIconLater : public QIconEngine
{
public:
    using TMake = std::function<QIcon()>;
    explicit TIconLater(TMake Make);

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap scaledPixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override;
    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override;
    QSize actualSize(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override;
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override;
    QString iconName() override;
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new TIconLater(*this); }
    QString key() const override { return QStringLiteral("TIconLater"); }

private:
    const QIcon &icon();

    TMake m_make;
    bool m_made = false;
    QIcon m_icon;
};
