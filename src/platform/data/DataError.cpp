/*
 * Builds DataError; the base copies the text before the member takes it.
 */
#include "platform/data/DataError.h"

namespace tarvo::data {

DataError::DataError(QString text, ErrorKind kind)
    : std::runtime_error(text.toStdString()), text_(std::move(text)), kind_(kind)
{
}

}  // namespace tarvo::data
