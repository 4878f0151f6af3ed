#include "Pictures.h"

#include <QFile>
#include <QString>

QIcon ButtonIcon(const char *Name)
{
    const QString Base = QStringLiteral(":/btn_") + QString::fromLatin1(Name);
    QIcon Icon;
    // A name we have no picture for gives no icon, not an empty one that still takes room.
    if (!QFile::exists(Base + QStringLiteral(".png")))
        return Icon;
    Icon.addFile(Base + QStringLiteral(".png"), QSize(), QIcon::Normal);
    // Our own grey picture: Qt's generated disabled look is too faint on dark button faces.
    Icon.addFile(Base + QStringLiteral("_disabled.png"), QSize(), QIcon::Disabled);
    return Icon;
}

QIcon AppIcon()
{
    // Each size is drawn for itself; the smallest ones are not scaled down from the large.
    static const int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    QIcon Icon;
    for (int Size : Sizes)
        Icon.addFile(QStringLiteral(":/kestrun_%1.png").arg(Size), QSize(Size, Size));
    return Icon;
}

QPixmap AboutLogo()
{
    return QPixmap(QStringLiteral(":/logo.png"));
}
