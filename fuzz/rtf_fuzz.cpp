// Any bytes, as a file or as a memo value: the reader must finish without a fault, and what it
// read must survive writing and reading again.
#include "platform/text/Rtf.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvo::text;

namespace {

void checkRewrite(const RtfReadResult& r)
{
    if (!r.ok()) return;
    const QString written = writeRtf(r.document);
    const RtfReadResult again = readRtf(QStringView(written));
    if (!again.ok() || !(again.document == r.document)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RtfLimits limits;
    limits.maxInputSize = 1 << 20;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkRewrite(readRtf(bytes, limits));
    const QString memo = QString::fromUtf8(bytes);
    checkRewrite(readRtf(QStringView(memo), limits));
    memoPlainText(memo);
    return 0;
}
