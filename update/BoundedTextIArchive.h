#pragma once
// A boost text input archive that refuses any string longer than its whole input before allocating it,
// so a damaged or hostile file cannot make the reader allocate what cannot follow.

#include <cstddef>
#include <istream>
#include <string>

#include <boost/archive/text_iarchive.hpp>

class BoundedTextIArchive;
BOOST_SERIALIZATION_REGISTER_ARCHIVE(BoundedTextIArchive)

class BoundedTextIArchive : public boost::archive::text_iarchive_impl<BoundedTextIArchive> {
public:
    // inputLength: the number of bytes the stream holds. Throws boost::archive::archive_exception
    // when the header cannot be read.
    BoundedTextIArchive(std::istream& in, size_t inputLength);
    ~BoundedTextIArchive() override = default;

protected:
    friend class boost::archive::detail::interface_iarchive<BoundedTextIArchive>;
    friend class boost::archive::basic_text_iarchive<BoundedTextIArchive>;
    friend class boost::archive::load_access;

    template <class T>
    void load(T& t)
    {
        text_iarchive_impl<BoundedTextIArchive>::load(t);
    }
    void load(std::string& s);

private:
    size_t m_input_length;
};
