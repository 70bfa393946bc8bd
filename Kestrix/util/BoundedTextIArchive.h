#pragma once
// A boost text input archive for untrusted text: reading costs time and memory in proportion to the input.
// Every collection count and string length is checked against the input that remains where boost reads
// it, so no count can make boost reserve, resize or loop past what the text can hold, whatever token
// layout, archive version or class information the text claims. It also refuses:
// - archive library versions below kOldestLibraryVersion (their collections are laid out differently,
//   and no file of this system was written with them);
// - tracked objects and pointers (this system serializes neither, so a text that claims them is damaged);
// - more collection elements in all than the caller's budget (by default the input length);
// - objects nested deeper than kMaxObjectDepth.
// Every refusal throws boost::archive::archive_exception, like boost's own parse failures.
//
// Use: read the whole text into a string, then
//     std::istringstream in(text);
//     Brevane::BoundedTextIArchive archive(in, text.size());
//     Loaded temporary;
//     archive >> temporary;   // inside try/catch (std::exception); swap in only on success
// and, where the whole text must be one object, archive.atEnd() afterwards.
// Every collection element must hold at least one token of its own (true of every type of this system).

#include <cstddef>
#include <istream>
#include <string>

#include <boost/archive/text_iarchive.hpp>

namespace Brevane {
class BoundedTextIArchive;
}
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Brevane::BoundedTextIArchive)

namespace Brevane {

class BoundedTextIArchive : public boost::archive::text_iarchive_impl<BoundedTextIArchive> {
public:
    // inputLength: the number of bytes the stream holds from its current position. maxElements: the
    // most collection elements the whole text may hold (0: inputLength). Reads and checks the header;
    // throws boost::archive::archive_exception when it is refused.
    BoundedTextIArchive(std::istream& in, size_t inputLength, size_t maxElements = 0);
    ~BoundedTextIArchive() override = default;

    // True when nothing but white space follows what was read.
    bool atEnd();

    // The oldest archive library version read: versions 4 and 5 store counts differently, and the
    // oldest files of this system carry version 9.
    static constexpr unsigned kOldestLibraryVersion = 9;
    // Loads nest four levels per property-tree level: this keeps trees of over a hundred levels, far
    // beyond any text this system stores, at a few hundred stack frames.
    static constexpr int kMaxObjectDepth = 512;

protected:
    friend class boost::archive::detail::interface_iarchive<BoundedTextIArchive>;
    friend class boost::archive::detail::common_iarchive<BoundedTextIArchive>;
    friend class boost::archive::basic_text_iarchive<BoundedTextIArchive>;
    friend class boost::archive::load_access;

    template <class T>
    void load(T& t)
    {
        text_iarchive_impl<BoundedTextIArchive>::load(t);
    }
    void load(std::string& s);
    void load(std::wstring& s);
    void load(char* s);
    void load(wchar_t* s);

    // Every object, wrapper and primitive passes here, nested as the archive nests them.
    template <class T>
    void load_override(T& t)
    {
        enterObject();
        text_iarchive_impl<BoundedTextIArchive>::load_override(t);
        --m_depth;
    }
    void load_override(boost::serialization::collection_size_type& count);
    void load_override(boost::archive::tracking_type& tracking);
    void load_override(boost::archive::object_id_type& id);
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::class_name_type& name);

private:
    void enterObject();
    size_t remaining();
    [[noreturn]] static void refuse();

    std::streampos m_start;
    size_t m_input_length;
    size_t m_max_elements;
    size_t m_elements = 0;
    int m_depth = 0;
};

}
