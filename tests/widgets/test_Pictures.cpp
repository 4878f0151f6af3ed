// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-in pictures: every name and size the windows ask for is there and is our own drawing.
#include "ui/Pictures.h"

#include <QColorSpace>
#include <QImage>
#include <gmock/gmock.h>

using testing::UnorderedElementsAreArray;

namespace {

QImage Argb(const QImage &Image)
{
    return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(PicturesTest, EveryButtonHasItsNormalAndItsOwnDisabledPicture)
{
    for (const char *Name : {"new", "delete", "edit", "ok", "cancel", "help", "test", "nosound"}) {
        SCOPED_TRACE(Name);
        const QString Base = QStringLiteral(":/btn_") + QLatin1String(Name);
        const QImage Normal(Base + QStringLiteral(".png"));
        const QImage Disabled(Base + QStringLiteral("_disabled.png"));
        ASSERT_EQ(Normal.size(), QSize(16, 16));
        ASSERT_EQ(Disabled.size(), QSize(16, 16));

        const QIcon Icon = ButtonIcon(Name);
        ASSERT_FALSE(Icon.isNull());
        EXPECT_EQ(Argb(Icon.pixmap(16, QIcon::Normal).toImage()), Argb(Normal));
        // Not Qt's generated grey: the drawn one.
        EXPECT_EQ(Argb(Icon.pixmap(16, QIcon::Disabled).toImage()), Argb(Disabled));
        EXPECT_NE(Argb(Normal), Argb(Disabled));
    }
    EXPECT_TRUE(ButtonIcon("no such picture").isNull());
}

// The pictures are decoded at first use; what they hand out is what an icon built from the
// files at once hands out, at every size and ratio a button may ask for.
TEST(PicturesTest, ButtonPicturesDrawAsAnIconBuiltFromTheirFiles)
{
    for (const char *Name : {"new", "ok", "nosound"}) {
        SCOPED_TRACE(Name);
        const QString Base = QStringLiteral(":/btn_") + QLatin1String(Name);
        QIcon Eager;
        for (const QString &Scale : {QString(), QStringLiteral("@2x")}) {
            Eager.addPixmap(QPixmap(Base + Scale + QStringLiteral(".png")), QIcon::Normal);
            Eager.addPixmap(QPixmap(Base + QStringLiteral("_disabled") + Scale + QStringLiteral(".png")), QIcon::Disabled);
        }
        const QIcon Icon = ButtonIcon(Name);
        EXPECT_EQ(Icon.availableSizes(QIcon::Disabled), Eager.availableSizes(QIcon::Disabled));
        for (QIcon::Mode Mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            for (int Side : {12, 16, 24, 32, 48}) {
                for (qreal Ratio : {1.0, 1.5, 2.0}) {
                    SCOPED_TRACE(testing::Message() << Mode << " " << Side << " @" << Ratio);
                    const QPixmap Got = Icon.pixmap(QSize(Side, Side), Ratio, Mode);
                    const QPixmap Want = Eager.pixmap(QSize(Side, Side), Ratio, Mode);
                    EXPECT_EQ(Got.devicePixelRatio(), Want.devicePixelRatio());
                    EXPECT_EQ(Argb(Got.toImage()), Argb(Want.toImage()));
                }
                EXPECT_EQ(Icon.actualSize(QSize(Side, Side), Mode), Eager.actualSize(QSize(Side, Side), Mode));
            }
        }
    }
}

TEST(PicturesTest, ProgramIconHasEverySizeDrawnForItself)
{
    const QList<QSize> Expected = {{16, 16}, {22, 22}, {24, 24},   {32, 32},
                                   {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    const QIcon Icon = AppIcon();
    EXPECT_THAT(Icon.availableSizes(), UnorderedElementsAreArray(Expected));
    for (const QSize &Size : Expected) {
        SCOPED_TRACE(Size.width());
        const QImage File(QStringLiteral(":/kestrun_%1.png").arg(Size.width()));
        ASSERT_EQ(File.size(), Size);
        EXPECT_EQ(Argb(Icon.pixmap(Size).toImage()), Argb(File)) << "not scaled from another size";
        // Transparent around a solid shape.
        EXPECT_EQ(qAlpha(File.pixel(0, Size.height() / 2)), 0);
        EXPECT_EQ(qAlpha(File.pixel(Size.width() / 2, Size.height() / 2)), 255);
    }
    // Between two sizes the larger one scaled down; a greyed state for a disabled item.
    EXPECT_EQ(Icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
    EXPECT_NE(Argb(Icon.pixmap(16, QIcon::Disabled).toImage()), Argb(Icon.pixmap(16).toImage()));
}

// The title bar's icon: the sizes up to 64, each the very pixels of its file.
TEST(PicturesTest, WindowIconIsTheFilesPixelsUpTo64)
{
    const QList<QSize> Expected = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    const QIcon Icon = WindowIcon();
    EXPECT_THAT(Icon.availableSizes(), UnorderedElementsAreArray(Expected));
    for (const QSize &Size : Expected) {
        SCOPED_TRACE(Size.width());
        const QImage File(QStringLiteral(":/kestrun_%1.png").arg(Size.width()));
        const QPixmap Drawn = Icon.pixmap(Size);
        ASSERT_EQ(Drawn.size(), Size);
        EXPECT_EQ(Drawn.hasAlphaChannel(), File.hasAlphaChannel());
        // The pixels; the files' colour space tag plays no part in drawing.
        QImage Pixels = Argb(Drawn.toImage());
        Pixels.setColorSpace(File.colorSpace());
        EXPECT_EQ(Pixels, Argb(File));
    }
}

TEST(PicturesTest, AboutLogoIs95By127)
{
    const QPixmap Logo = AboutLogo();
    ASSERT_FALSE(Logo.isNull());
    EXPECT_EQ(Logo.size(), QSize(95, 127));
}

} // namespace
