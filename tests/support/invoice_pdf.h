#pragma once

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QTransform>

#include <qrencode.h>

#include <memory>
#include <vector>

// Sample e-invoices made by the tests: pages with some text and, where
// given, a QR code drawn from libqrencode's modules.
namespace testing_support {

// The code's modules: true is dark. Empty when the text cannot be encoded.
inline std::vector<std::vector<bool>> qrModules(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    std::vector<std::vector<bool>> modules;
    if (!code)
        return modules;
    for (int y = 0; y < code->width; ++y) {
        modules.emplace_back();
        for (int x = 0; x < code->width; ++x)
            modules.back().push_back(code->data[y * code->width + x] & 1);
    }
    return modules;
}

// Paints the code with its top-left corner at `origin`, `module` units a module.
inline void paintQr(QPainter& p, const QString& text, QPointF origin, qreal module)
{
    const auto modules = qrModules(text);
    for (size_t y = 0; y < modules.size(); ++y)
        for (size_t x = 0; x < modules[y].size(); ++x)
            if (modules[y][x])
                p.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module),
                           Qt::black);
}

// The code on a white image, `module` pixels a module, turned by `degrees`.
inline QImage qrImage(const QString& text, int module, qreal degrees = 0)
{
    const int size = int(qrModules(text).size() + 8) * module;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintQr(p, text, QPointF(4 * module, 4 * module), module);
    p.end();
    if (degrees == 0)
        return image;
    QImage turned = image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    QImage framed(turned.size() + QSize(8 * module, 8 * module), QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter f(&framed);
    f.drawImage(4 * module, 4 * module, turned);
    return framed;
}

// An A4 e-invoice PDF with one page per entry: each page has a heading and
// the entry's texts as QR codes, about 2 cm wide, side by side from the top
// left, as on a real invoice (where a second code may hold a web address).
inline void writeInvoicePdfCodes(const QString& path, const QList<QStringList>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600);
    QPainter p(&writer);
    const qreal mm = 600 / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 14));
        p.drawText(QPointF(80 * mm, 20 * mm), QStringLiteral("电子发票（普通发票）"));
        p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        p.drawText(QPointF(15 * mm, 60 * mm),
                   QStringLiteral("购买方信息 名称：杭州示例科技有限公司"));
        for (int k = 0; k < pages[i].size(); ++k)
            paintQr(p, pages[i][k], QPointF((12 + 60 * k) * mm, 10 * mm), 0.6 * mm);
    }
}

// A page of an invoice PDF: its codes (top left) and its printed lines.
struct InvoicePage
{
    QStringList codes;
    QStringList lines;
};

// An A4 PDF of these pages, each its codes and below them its lines.
inline void writeInvoicePdfPages(const QString& path, const std::vector<InvoicePage>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600);
    QPainter p(&writer);
    const qreal mm = 600 / 25.4;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (int k = 0; k < pages[i].codes.size(); ++k)
            paintQr(p, pages[i].codes[k], QPointF((12 + 60 * k) * mm, 10 * mm), 0.6 * mm);
        p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        for (int k = 0; k < pages[i].lines.size(); ++k)
            p.drawText(QPointF(15 * mm, (70 + 10 * k) * mm), pages[i].lines[k]);
    }
}

// An A4 PDF whose only page prints `lines` and no code, as a PDF converted
// from an OFD keeps the invoice's text but loses its seal and QR code.
inline void writeInvoicePdfText(const QString& path, const QStringList& lines)
{
    writeInvoicePdfPages(path, {{{}, lines}});
}

// A Shenzhen blockchain invoice's page: its code the verification link
// (number and total in fen), its printed text the code, number, date,
// the 合计 row and the total with tax; `code` empty prints no 发票代码.
inline InvoicePage blockchainPage(const QString& number, const QString& code = "144032209110",
                                  const QString& linkNumber = QString(),
                                  const QString& linkFen = "29550")
{
    return {{QStringLiteral("https://bcfp.shenzhen.chinatax.gov.cn/verify/scan?hash=00a1b2c3d4"
                            "&bill_num=%1&total_amount=%2")
                 .arg(linkNumber.isEmpty() ? number : linkNumber, linkFen)},
            {QStringLiteral("深圳电子普通发票"),
             code.isEmpty() ? QStringLiteral("发票代码：") : QStringLiteral("发票代码：") + code,
             QStringLiteral("发票号码：") + number, QStringLiteral("开票日期：2022年08月15日"),
             QStringLiteral("购买方 纳税人识别号：91330106MA2H8K3L7Q"),
             QStringLiteral("合 计 ¥261.50 ¥34.00"),
             QStringLiteral("价税合计（大写）贰佰玖拾伍圆伍角 （小写）¥295.50")}};
}

// A PDF of these objects (object 1 the catalog), numbered in order, with
// its cross-reference table: for files whose bytes a test decides.
inline QByteArray pdfOfObjects(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A one-page PDF as 12306 writes its tickets: `lines` shown in a TrueType
// font that is not embedded and has no ToUnicode map, each string's bytes
// GBK, the content stream deflated. Poppler's text layer reads it as noise.
inline QByteArray gbkTextPdf(const QStringList& lines)
{
    QTextCodec* gbk = QTextCodec::codecForName("GB18030");
    QByteArray content = "BT /F1 10 Tf\n";
    int y = 780;
    for (const QString& line : lines) {
        QByteArray bytes = gbk->fromUnicode(line);
        bytes.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += "1 0 0 1 50 " + QByteArray::number(y) + " Tm (" + bytes + ") Tj\n";
        y -= 20;
    }
    content += "ET\n";
    const QByteArray deflated = qCompress(content).mid(4); // the zlib stream, no length
    const QByteArray descriptor = "<< /Type /FontDescriptor /FontName /SimSun /Flags 4 /FontBBox "
                                  "[0 0 1000 1000] /ItalicAngle 0 /Ascent 880 /Descent -120 "
                                  "/CapHeight 700 /StemV 80 >>";
    return pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R "
         ">> >> /Contents 4 0 R >>",
         "<< /Length " + QByteArray::number(deflated.size()) +
             " /Filter /FlateDecode >>\nstream\n" + deflated + "\nendstream",
         "<< /Type /Font /Subtype /TrueType /BaseFont /SimSun /FirstChar 32 /LastChar 255 "
         "/FontDescriptor 6 0 R >>",
         descriptor});
}

// The same with at most one code a page: an empty entry is a page without one.
inline void writeInvoicePdf(const QString& path, const QStringList& pages)
{
    QList<QStringList> codes;
    for (const QString& page : pages)
        codes << (page.isEmpty() ? QStringList() : QStringList{page});
    writeInvoicePdfCodes(path, codes);
}

} // namespace testing_support
