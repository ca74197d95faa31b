#include "app/company_profile.h"

#include "platform/file_write.h"
#include "platform/ini_file.h"

#include <QFile>
#include <QTextCodec>

const QString CompanyProfile::kSampleName = QStringLiteral("杭州示例科技有限公司");
const QString CompanyProfile::kSampleTaxnum = QStringLiteral("91330106MA2H8K3L7X");
const QString CompanyProfile::kEarlierSampleTaxnum = QStringLiteral("91330106MA2H8K3L7Q");

CompanyProfile CompanyProfile::load(const QString& path)
{
    CompanyProfile profile;
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    const auto read = [&](const char* key, QString& out) {
        const auto v = ini ? ini->value(QStringLiteral("Info"), QLatin1String(key)) : std::nullopt;
        if (v)
            out = *v;
        else
            profile.missing << QLatin1String(key);
    };
    read("corpname", profile.corpname);
    read("taxnum", profile.taxnum);
    return profile;
}

Result<void> CompanyProfile::save(const QString& path, const QString& corpname,
                                  const QString& taxnum)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<void>::failure(file.errorString());
    // Bounded as the reader is: a file it does not read is not rewritten either.
    const QByteArray bytes = file.read(IniFile::kMaxBytes + 1);
    if (bytes.size() > IniFile::kMaxBytes)
        return Result<void>::failure(QStringLiteral("文件超过 1 MB"));
    QTextCodec* codec = QTextCodec::codecForLocale();
    const QString text = IniFile::withValues(
        codec->toUnicode(bytes), QStringLiteral("Info"),
        {{QStringLiteral("corpname"), corpname}, {QStringLiteral("taxnum"), taxnum}});
    file.close();
    return file_write::save(path, codec->fromUnicode(text));
}
