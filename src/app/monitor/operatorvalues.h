#pragma once

#include <QString>

#include "protocol/framedecoder.h"

// The entry of the window's own list that a coded value of a frame stands
// for: the scroll parameter panel's lists and the power-on display-items
// list, read from the same tables that fill those lists. Empty where the list
// has no such entry. The line monitor passes it to DescribeItem.
QString OperatorValueName(CodedValue value, int index);
