// Main of the widget tests: one QApplication on the offscreen platform (unless the caller
// chose another), Japanese-capable fallback font, then every GoogleTest case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QFont::insertSubstitution(QApplication::font().family(), QStringLiteral("Noto Sans CJK JP"));
    return RUN_ALL_TESTS();
}
