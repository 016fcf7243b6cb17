#pragma once
// Finds a window's child by its object name, failing the test when it is missing.
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

template <class T>
T *named_child(const QObject *parent, const char *name) {
  T *found = parent->findChild<T *>(QString::fromLatin1(name));
  EXPECT_TRUE(found) << name;
  return found;
}
