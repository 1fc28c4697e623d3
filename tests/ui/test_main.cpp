// Entry of the UI tests: one QApplication for every test, drawn off screen
// unless QT_QPA_PLATFORM says otherwise (test discovery runs without it).
#include <gtest/gtest.h>

#include <QApplication>

#include "style.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    style::install_app_style();  // the look the program runs with
    return RUN_ALL_TESTS();
}
