#pragma once

// The options notebook's resources as data: the six page templates (1210, 1220, 1230, 1240,
// 1270, 1290) and help tables 1500 and 1501.

#include "IDialogTemplate.h"
#include "IHelpWindow.h"

#include <map>
#include <vector>

inline constexpr unsigned long optionsHelpTableId = 1500;
inline constexpr unsigned long optionsHelpSubtableId = 1501;

const std::vector<IDialogTemplate>& optionsPageTemplates();
const std::vector<IHelpWindow::TableEntry>& optionsHelpTable();
const std::map<unsigned long, unsigned long>& optionsHelpSubtable();
