#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Every peer of these tests is on loopback; a proxy from the environment must not take part.
    qputenv("no_proxy", "*");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
