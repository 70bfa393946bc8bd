#pragma once
// A boost text input archive that refuses any string longer than its whole input before allocating it,
// and objects nested deeper than kMaxObjectDepth before recursing into them, so a damaged or hostile
// file can neither make the reader allocate what cannot follow nor exhaust the stack.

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

    // Loads nest four levels per property-tree level: this keeps trees of over a hundred levels, far
    // beyond any answer the update check stores, at a few hundred stack frames.
    static constexpr int kMaxObjectDepth = 512;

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

    // Every object, wrapper and primitive passes here, nested as the archive nests them.
    template <class T>
    void load_override(T& t)
    {
        enterObject();
        text_iarchive_impl<BoundedTextIArchive>::load_override(t);
        --m_depth;
    }

private:
    void enterObject();

    size_t m_input_length;
    int m_depth = 0;
};
