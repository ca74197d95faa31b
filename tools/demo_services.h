#pragma once

#include <QString>

#include <memory>

// Stand-ins for the two services the program talks to, with sample answers,
// on 127.0.0.1 and ports the system picks: the maker's service host (the
// current version and a few news items) and the online check service
// (answers for the sample invoices below). For trying the program out.
class DemoServices
{
public:
    // `version` is what the host names as current: the content of the
    // working folder's config/Version.ini, so the version gate passes.
    explicit DemoServices(QString version);
    ~DemoServices();
    DemoServices(const DemoServices&) = delete;
    DemoServices& operator=(const DemoServices&) = delete;

    quint16 hostPort() const;
    quint16 checkPort() const;

    // The company's taxpayer number the check answers name as buyer.
    static const char* const kTaxnum;

    // The sample payloads, as a scanner would type them.
    struct Sample
    {
        const char* payload;
        const char* shows; // what the program shows for it
    };
    static const Sample kSamples[];
    static const int kSampleCount;

private:
    class Host;
    class Check;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Check> m_check;
};
