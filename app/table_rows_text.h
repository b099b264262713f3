#pragma once
// The selected rows of a table as text a spreadsheet or a mail takes: a
// header line, then one line per row, cells separated by tabs.
#include <QString>

class QTableView;

namespace avgcost {

// Every row with a selected cell, in the order the view shows them (after
// any sorting), leaving out hidden rows and columns; each row whole, its
// cells as shown. Tabs and line breaks inside a cell become spaces, so a
// cell never spills into the next. Empty when no row is selected.
QString SelectedRowsAsTsv(const QTableView& view);

}  // namespace avgcost
