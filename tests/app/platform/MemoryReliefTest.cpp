// Giving memory back to the system after the panel's scene went: what the process holds keeps
// its contents (a private copy of a file's page above all, as a library's relocated data is),
// and Qt Quick, its fonts and the C library go on working as before.
#include "app/platform/MemoryRelief.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace vantrel::app;

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A scene with text in both scripts, drawn by the software renderer as the panel is.
QImage renderScene()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Rectangle {
            width: 280; height: 120; color: "white"
            Column {
                Text { text: "レイアウトを保存 Save the layout"; font.pixelSize: 15 }
                Button { text: "適用 Apply" }
                Text { text: [1, 2, 3].map(n => n * 2).join(",") }
            }
        }
    )", QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning() << component.errors();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item)
        return {};
    QQuickWindow window;
    window.resize(280, 120);
    item->setParentItem(window.contentItem());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    return window.grabWindow();
}

} // namespace

class MemoryReliefTest : public QObject {
    Q_OBJECT

private slots:
    void mappedFilesKeepTheirContents()
    {
        // Four pages of a file, mapped three ways: shared read-only, private read-only, and a
        // private copy written to and then made read-only, as the loader leaves a library's
        // relocated data.
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t size = std::size_t(page) * 4;
        QTemporaryFile file;
        QVERIFY(file.open());
        std::vector<char> content(size);
        for (std::size_t i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        QCOMPARE(file.write(content.data(), qint64(size)), qint64(size));
        QVERIFY(file.flush());

        auto* shared = static_cast<char*>(::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.handle(), 0));
        auto* readOnly = static_cast<char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        auto* copied = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
        QVERIFY(shared != MAP_FAILED && readOnly != MAP_FAILED && copied != MAP_FAILED);
        QCOMPARE(std::memcmp(shared, content.data(), size), 0);
        QCOMPARE(std::memcmp(readOnly, content.data(), size), 0);
        std::memset(copied + page, 'Z', std::size_t(page));
        QCOMPARE(::mprotect(copied, size, PROT_READ), 0);

        const MemoryRelief relief = releaseUnusedMemory();
        QVERIFY2(relief.mappingsAdvised > 0, "the libraries' read-only mappings were not found");

        QCOMPARE(std::memcmp(shared, content.data(), size), 0);
        QCOMPARE(std::memcmp(readOnly, content.data(), size), 0);
        QCOMPARE(std::memcmp(copied, content.data(), std::size_t(page)), 0);
        QVERIFY(std::all_of(copied + page, copied + 2 * page, [](char c) { return c == 'Z'; }));
        QCOMPARE(std::memcmp(copied + 2 * page, content.data() + 2 * page, std::size_t(2 * page)), 0);
        ::munmap(shared, size);
        ::munmap(readOnly, size);
        ::munmap(copied, size);
    }

    void qtQuickAndTheCLibraryWorkOnAfterwards()
    {
        const QImage before = renderScene();
        QVERIFY(!before.isNull());

        const long residentBefore = residentKiB();
        releaseUnusedMemory();
        const long residentAfter = residentKiB();
        // Nothing is added; what is given back depends on the kernel and the user.
        QVERIFY2(residentAfter <= residentBefore + 1024,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(residentBefore).arg(residentAfter)));

        // The same scene again, drawn from pages read back: pixel for pixel the same.
        const QImage after = renderScene();
        QCOMPARE(after, before);
        // The heap after its trim, and a second relief right after the first.
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 1000; ++i) {
            blocks.emplace_back(new char[4096 + i]);
            std::memset(blocks.back().get(), i & 0xff, 4096 + std::size_t(i));
        }
        blocks.clear();
        releaseUnusedMemory();
        QCOMPARE(renderScene(), before);
    }
};

QTEST_MAIN(MemoryReliefTest)
#include "MemoryReliefTest.moc"
