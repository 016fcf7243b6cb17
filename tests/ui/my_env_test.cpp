/*
 * Drives the application object through the two things it offers here: the about box and the slot
 * that disposes of finished threads.
 */
#include "app/my_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(MyEnv, AboutBoxNamesTheProductAndVersion) {
  QString title;
  QString text;
  // The timer fires inside the event loop that about() runs for its modal box, so it has to be
  // queued before the call. Without accept() the box would stay open and about() would not return.
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  my_env.about();
  EXPECT_EQ(title, "About Corvane");
  EXPECT_TRUE(text.startsWith("Corvane 16")) << qPrintable(text);
}

TEST(MyEnv, DeletesTheFinishedThreadThatSentTheSignal) {
  QPointer<QThread> thread = QThread::create([] { QThread::msleep(20); });
  QObject::connect(thread, &QThread::finished, &my_env, &MyEnv::slot_del_thread);
  thread->start();
  // qWaitFor keeps handling events while it polls, which lets a queued signal or a deferred delete
  // take effect.
  EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 5000));
}

TEST(MyEnv, LeavesOtherSendersAlone) {
  QObject other;
  QPointer<QObject> alive(&other);
  QObject::connect(&other, &QObject::objectNameChanged, &my_env, &MyEnv::slot_del_thread);
  other.setObjectName("renamed");
  EXPECT_FALSE(alive.isNull());
}

}  // namespace
