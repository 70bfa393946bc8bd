/*
 * Implements a text archive reader that refuses object nesting deeper than kMaxObjectDepth and
 * string lengths larger than the whole input, reporting both as input_stream_error.
 */
#include "update/BoundedTextIArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

// Explicit instantiations of the Boost text-archive templates for this reader, made possible by
// the included .ipp files.
template class boost::archive::basic_text_iarchive<BoundedTextIArchive>;
template class boost::archive::text_iarchive_impl<BoundedTextIArchive>;
template class boost::archive::detail::archive_serializer_map<BoundedTextIArchive>;

BoundedTextIArchive::BoundedTextIArchive(std::istream& in, size_t inputLength)
    : text_iarchive_impl<BoundedTextIArchive>(in, 0), m_input_length(inputLength)
{
    init();
}

void BoundedTextIArchive::enterObject()
{
    if (++m_depth > kMaxObjectDepth)
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

void BoundedTextIArchive::load(std::string& s)
{
    std::size_t size = 0;
    *this->This() >> size;
    // No string can be longer than the entire input, so a larger stated length fails before any
    // memory is reserved for it.
    if (size > m_input_length)
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    is.get(); // the blank between length and text
    s.resize(size);
    if (size == 0)
        return;
    is.read(&s[0], static_cast<std::streamsize>(size));
    // A short read throws instead of returning a string only partly filled.
    if (!is)
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}
