#pragma once

#include <QString>
#include <QStringList>

class QDir;

// Sample e-invoice files for trying the program out: fully digital invoices
// in their XML form, a railway e-ticket and an air itinerary in their XBRL
// form, written into `samples/` of the working folder. Among them one
// repeated and one issued to another company, as a batch may hold.
namespace demo_invoices {

// The files written, or empty when the folder could not be written.
QStringList write(const QDir& folder);
// The tax platform's list of the demo company's invoices, for 对账:
// samples/全量发票查询导出结果.xlsx; empty when it could not be written.
QString writeList(const QDir& folder);

} // namespace demo_invoices
