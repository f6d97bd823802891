#pragma once

#include <QString>
#include <QStringList>

#include "history/history.h"

// How a record reads to the operator: the file keeps its values in English
// ("written", "on-time"), the window, captionctl history and the CSV show
// these words.
namespace historywords {

// 计划, 窗口, 命令行; a value this program never wrote stays as it is.
QString source(const QString& stored);
// 全部, 地址簿, 组 NAME（3,7）, or the addresses.
QString target(const QString& stored);
// 已发送, 失败, 已跳过 …, with the attempt ("第2次尝试成功", "第1次尝试，共3次")
// and a read-back's verdict ("已确认", "未确认").
QString result(const HistoryRecord& record);
// 准时, 晚 N 秒, 错过后补发（错过 N 次）, 已跳过; empty for a send nobody scheduled.
QString timing(const HistoryRecord& record);
// The write time and the due time as the window shows them; the due time is
// empty for a send nobody scheduled.
QString writtenAt(const HistoryRecord& record);
QString dueAt(const HistoryRecord& record);

// The columns of the window and of the CSV, and one record's cells in their order.
QStringList columns();
QStringList cells(const HistoryRecord& record);

} // namespace historywords
