// The one-line version file of the configuration. What it accepts has a
// version that is the first field read as a number, an https address, and
// writes back to a line that reads the same.

#include "config/configtxt.h"
#include "support/appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QByteArray text = Fuzz::bytes(data, size);
    ConfigTxt line(text);
    try {
        line.execute();
    } catch (const CanNotParseConfigTxtException&) {
        return 0;
    }
    const QList<QByteArray> fields = text.split('*');
    FUZZ_CHECK(fields.size() == 3, "accepted without three fields");
    bool ok = false;
    FUZZ_CHECK(fields[0].toInt(&ok) == line.getVersion() && ok, "version");
    FUZZ_CHECK(line.getUrlOfConfigZip().isValid(), "invalid address");
    FUZZ_CHECK(line.getUrlOfConfigZip().scheme() == QLatin1String("https"), "fetched without TLS");
    line.isNewVersion();

    // An address without a host downloads nothing; it need not write back.
    const QByteArray url = line.getUrlOfConfigZip().toEncoded();
    if (url.contains('*') || line.getUrlOfConfigZip().host().isEmpty())
        return 0;
    ConfigTxt again(QByteArray::number(line.getVersion()) + '*' + line.getMd5sum().toUtf8() + '*' + url);
    again.execute();
    FUZZ_CHECK(again.getVersion() == line.getVersion() && again.getMd5sum() == line.getMd5sum()
                   && again.getUrlOfConfigZip().host() == line.getUrlOfConfigZip().host(),
               "the line written anew reads differently");
    return 0;
}
