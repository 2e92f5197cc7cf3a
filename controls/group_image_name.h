#pragma once

#include <QDate>
#include <QString>

class TDGroup;

// The image of a group, by name ("list", "folder", "today_09", ...), wherever groups are shown (the
// source list, a smart folder's value lists): the models name them, the views draw them.
QString TDGroupImageName(const TDGroup* group, const QDate& today);
