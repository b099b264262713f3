/*
 * Copies a table view's selection as tab-separated text. Rows are gathered first, then the visible
 * columns, and the header line and each row line walk that same column list, so values stay under
 * their captions.
 */
#include "app/table_rows_text.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QTableView>
#include <set>

namespace avgcost {
namespace {

QString Cell(const QVariant& value) {
  // The + takes a whole run of breaks at once: "a\r\nb" becomes "a b" with one space.
  static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
  return value.toString().replace(breaks, QStringLiteral(" "));
}

}  // namespace

QString SelectedRowsAsTsv(const QTableView& view) {
  const QAbstractItemModel* model = view.model();
  const QItemSelectionModel* selection = view.selectionModel();
  if (!model || !selection) return {};
  // By the place each row has on screen, not its place in the model.
  std::set<std::pair<int, int>> rows;  // visual index, model row
  // The selection lists cells, so a row with three selected cells comes up three times; the set
  // keeps it once, sorted by visual index.
  for (const QModelIndex& index : selection->selectedIndexes())
    if (!view.isRowHidden(index.row())) rows.emplace(view.verticalHeader()->visualIndex(index.row()), index.row());
  if (rows.empty()) return {};
  QList<int> columns;
  const QHeaderView* header = view.horizontalHeader();
  // Going by visual position keeps columns the user has moved in their shown order.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (!view.isColumnHidden(column)) columns << column;
  }
  QStringList lines, cells;
  for (int column : columns) cells << Cell(model->headerData(column, Qt::Horizontal));
  lines << cells.join(u'\t');
  for (const auto& [visual, row] : rows) {
    cells.clear();
    for (int column : columns) cells << Cell(model->data(model->index(row, column)));
    lines << cells.join(u'\t');
  }
  return lines.join(u'\n') + u'\n';
}

}  // namespace avgcost
