#pragma once

// The program's string table: fly-over help texts filed under the id of their control.

#include <string>
#include <vector>

// The text of entry id, or an empty text when the table has none.
std::string stringResource(unsigned long id);
// Every id the table holds, in increasing order.
std::vector<unsigned long> stringResourceIds();
