#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppPaths, SettingsFileLivesBesideTheRunningExecutable)
{
    const QString Dir = ExecutableDir();
    EXPECT_TRUE(QFileInfo(Dir).isAbsolute());
    EXPECT_TRUE(Dir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(Dir + QStringLiteral("unit_test_AppPaths"))) << Dir.toStdString();
    EXPECT_EQ(SettingsFilePath(), Dir + QStringLiteral("Kestrun.ini"));

    // Not the working directory.
    QTemporaryDir Elsewhere;
    const QString Cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Elsewhere.path()));
    EXPECT_EQ(ExecutableDir(), Dir);
    QDir::setCurrent(Cwd);
}
