// CF value types: ownership through callbacks, number conversions, data edits, equality.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "CoreFoundation/CoreFoundation.h"

namespace {

// Both helpers follow the Create rule: the caller owns the returned number and must release it.
CFNumberRef number(SInt32 v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v); }
CFNumberRef number(double v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &v); }

TEST(CFDictionaryTest, TypeCallBacksRetainWhatTheyHoldAndReleaseItOnRemoveReplaceAndDestroy)
{
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "version", kCFStringEncodingUTF8);
    CFNumberRef one = number(SInt32(1));
    CFNumberRef two = number(SInt32(2));
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, key, one);
    // One reference is the creator's and one was added by the dictionary's type callbacks, so each
    // count is 2.
    EXPECT_EQ(2, CFGetRetainCount(key));
    EXPECT_EQ(2, CFGetRetainCount(one));

    // Another string object with the same text finds the entry; replacing releases the old value.
    CFDictionarySetValue(d, CFSTR("version"), two);
    // A different string object with equal text finds the same entry, so the count stays at 1.
    EXPECT_EQ(1, CFDictionaryGetCount(d));
    // Replacing the value released the dictionary's hold on one, leaving only the creator's
    // reference.
    EXPECT_EQ(1, CFGetRetainCount(one));
    EXPECT_EQ(two, CFDictionaryGetValue(d, key));

    // Add keeps a present value, Replace ignores an absent key.
    CFDictionaryAddValue(d, key, one);
    CFDictionaryReplaceValue(d, CFSTR("absent"), one);
    EXPECT_EQ(two, CFDictionaryGetValue(d, key));
    EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("absent")));
    // Neither the ignored Add nor the ignored Replace stored one, so it gained no reference.
    EXPECT_EQ(1, CFGetRetainCount(one));

    // The copy retains each value again, so two is held by its creator, by d and by the copy: 3.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, d);
    EXPECT_TRUE(CFEqual(copy, d));
    EXPECT_EQ(3, CFGetRetainCount(two));
    CFDictionaryRemoveValue(copy, key);
    EXPECT_FALSE(CFEqual(copy, d));
    // Removing the entry from the copy releases only the copy's reference; d still holds its own.
    EXPECT_EQ(2, CFGetRetainCount(two));

    CFRelease(copy);
    CFRelease(d);
    // Destroying both dictionaries released their holds, leaving key and two with just the
    // creator's reference.
    EXPECT_EQ(1, CFGetRetainCount(key));
    EXPECT_EQ(1, CFGetRetainCount(two));
    CFRelease(key);
    CFRelease(one);
    CFRelease(two);
}

TEST(CFDictionaryTest, ImmutableDictionariesIgnoreChangesAndNullCallBacksKeepPlainPointers)
{
    CFNumberRef v = number(SInt32(7));
    const void* keys[] = {CFSTR("a")};
    const void* values[] = {v};
    CFDictionaryRef fixed = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks);
    // const is cast away to call a mutating function on an immutable dictionary; the call is
    // ignored and the count stays 1.
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(fixed), CFSTR("b"), v);
    EXPECT_EQ(1, CFDictionaryGetCount(fixed));

    int slot = 0;
    // With null callbacks, keys are compared by pointer and nothing is retained, so a stack
    // address can serve as a key.
    CFMutableDictionaryRef plain = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
    CFDictionarySetValue(plain, &slot, v);
    EXPECT_EQ(v, CFDictionaryGetValue(plain, &slot));
    EXPECT_EQ(2, CFGetRetainCount(v));  // only the immutable dictionary holds it
    CFRelease(plain);
    CFRelease(fixed);
    EXPECT_EQ(1, CFGetRetainCount(v));
    CFRelease(v);
}

TEST(CFArrayTest, TypeCallBacksOwnValuesNullCallBacksHoldPlainPointers)
{
    CFNumberRef n = number(SInt32(3));
    CFMutableArrayRef a = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, n);
    CFArrayInsertValueAtIndex(a, 0, n);
    // Index 5 is past the count of 2, so nothing is inserted. n is held three times: once by its
    // creator and once per slot.
    CFArrayInsertValueAtIndex(a, 5, n);  // past the end: ignored
    EXPECT_EQ(2, CFArrayGetCount(a));
    EXPECT_EQ(3, CFGetRetainCount(n));
    // Reads outside 0..count-1 return null instead of reading past the storage.
    EXPECT_EQ(nullptr, CFArrayGetValueAtIndex(a, 2));
    EXPECT_EQ(nullptr, CFArrayGetValueAtIndex(a, -1));
    CFArrayRemoveValueAtIndex(a, 0);
    // Removing a slot releases that slot's reference, 3 to 2, and destroying the array releases
    // the last one it held.
    EXPECT_EQ(2, CFGetRetainCount(n));
    CFRelease(a);
    EXPECT_EQ(1, CFGetRetainCount(n));

    // An array of records the caller owns, as a unit hands out its factory presets.
    struct Record {
        SInt32 number;
    } records[2] = {{0}, {1}};
    // With null callbacks the array neither retains nor frees the records, so it must not outlive
    // the stack array it points into.
    CFMutableArrayRef plain = CFArrayCreateMutable(kCFAllocatorDefault, 2, nullptr);
    CFArrayAppendValue(plain, &records[0]);
    CFArrayAppendValue(plain, &records[1]);
    EXPECT_EQ(&records[1], CFArrayGetValueAtIndex(plain, 1));
    // The search compares plain pointers, so the second record is found at index 1.
    EXPECT_EQ(1, CFArrayGetFirstIndexOfValue(plain, CFRangeMake(0, 2), &records[1]));
    CFRelease(plain);
    CFRelease(n);
}

TEST(CFNumberTest, ConversionsReportLossAndNeverReadOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row gives a stored double, the SInt32 the conversion must produce, and whether the
    // conversion counts as exact.
    struct Case {
        double stored;
        SInt32 asInt;
        bool exact;
    } cases[] = {
        {42.0, 42, true},
        {3.5, 3, false},
        {-3.5, -3, false},
        {1e10, std::numeric_limits<SInt32>::max(), false},
        {-1e10, std::numeric_limits<SInt32>::min(), false},
        {nan, 0, false},
        {inf, std::numeric_limits<SInt32>::max(), false},
        {-inf, std::numeric_limits<SInt32>::min(), false},
    };
    for (const Case& c : cases) {
        CFNumberRef n = number(c.stored);
        // out starts at -12345, so each row also proves the value was written even when the call
        // returns false. Fractions truncate toward zero, values out of range clamp to the SInt32
        // limits, and NaN gives 0.
        SInt32 out = -12345;
        EXPECT_EQ(c.exact, CFNumberGetValue(n, kCFNumberSInt32Type, &out) != 0) << c.stored;
        EXPECT_EQ(c.asInt, out) << c.stored;
        CFRelease(n);
    }

    SInt64 big = (SInt64(1) << 40) + 1;
    CFNumberRef wide = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &big);
    SInt16 small = 0;
    Float32 f = 0;
    // 2^40 + 1 = 1099511627777 does not fit SInt16, so the call reports the loss and clamps small
    // to 32767.
    EXPECT_FALSE(CFNumberGetValue(wide, kCFNumberSInt16Type, &small));
    EXPECT_EQ(std::numeric_limits<SInt16>::max(), small);
    EXPECT_FALSE(CFNumberGetValue(wide, kCFNumberFloat32Type, &f));  // 2^40 + 1 has no float
    // A lossy read does not change the stored type.
    EXPECT_EQ(kCFNumberSInt64Type, CFNumberGetType(wide));
    CFRelease(wide);

    Float32 third = 1.0f / 3.0f;
    CFNumberRef single = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloatType, &third);
    Float64 d = 0;
    // Widening a float to a double is exact, so the call succeeds and the value is unchanged.
    EXPECT_TRUE(CFNumberGetValue(single, kCFNumberFloat64Type, &d));
    EXPECT_EQ(static_cast<double>(third), d);
    // A number created with kCFNumberFloatType reports itself as kCFNumberFloat32Type.
    EXPECT_EQ(kCFNumberFloat32Type, CFNumberGetType(single));
    EXPECT_TRUE(CFNumberIsFloatType(single));
    double huge = 1e300;
    CFNumberRef h = number(huge);
    // 1e300 is beyond Float32 range, so the call reports the loss and writes infinity.
    EXPECT_FALSE(CFNumberGetValue(h, kCFNumberFloat32Type, &f));
    EXPECT_TRUE(std::isinf(f));
    CFRelease(h);
    CFRelease(single);

    // An out-of-range type value makes no number.
    EXPECT_EQ(nullptr, CFNumberCreate(kCFAllocatorDefault, static_cast<CFNumberType>(99), &d));
    // A string passed where a number is expected makes the read fail instead of being parsed.
    EXPECT_FALSE(CFNumberGetValue(reinterpret_cast<CFNumberRef>(CFSTR("1")), kCFNumberSInt32Type, &small));
}

TEST(CFNumberTest, EqualValuesOfDifferentTypesAreEqualAndHashAlike)
{
    CFNumberRef i = number(SInt32(1));
    CFNumberRef d = number(1.0);
    CFNumberRef h = number(1.5);
    EXPECT_TRUE(CFEqual(i, d));
    // Equal values must hash alike even when stored as different types, so they can stand in for
    // each other as dictionary keys.
    EXPECT_EQ(CFHash(i), CFHash(d));
    EXPECT_FALSE(CFEqual(i, h));
    EXPECT_EQ(kCFCompareLessThan, CFNumberCompare(i, h, nullptr));
    // A number 1 is not equal to the boolean true; equality needs the same kind of value.
    EXPECT_FALSE(CFEqual(i, kCFBooleanTrue));
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_EQ(CFBooleanGetTypeID(), CFGetTypeID(kCFBooleanFalse));
    CFRelease(i);
    CFRelease(d);
    CFRelease(h);
}

TEST(CFDataTest, EditsKeepTheirBoundsAndImmutableDataStaysUnchanged)
{
    const UInt8 bytes[] = {1, 2, 3, 4};
    CFMutableDataRef m = CFDataCreateMutable(kCFAllocatorDefault, 0);
    CFDataAppendBytes(m, bytes, 4);
    // Bytes 1..2 (the 2 and the 3) are replaced by the single byte 1, giving 1 1 4.
    CFDataReplaceBytes(m, CFRangeMake(1, 2), bytes, 1);  // 1 1 4
    CFDataIncreaseLength(m, 2);                           // 1 1 4 0 0
    ASSERT_EQ(5, CFDataGetLength(m));
    const UInt8 expected[] = {1, 1, 4, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, CFDataGetBytePtr(m), 5));

    UInt8 out[4] = {9, 9, 9, 9};
    // The range 4..5 reaches past the length of 5, so the whole copy is refused and out keeps its
    // 9s.
    CFDataGetBytes(m, CFRangeMake(4, 2), out);  // runs past the end: nothing copied
    EXPECT_EQ(9, out[0]);
    CFDataReplaceBytes(m, CFRangeMake(3, 5), bytes, 1);  // range past the end: ignored
    // A negative length is ignored, and the data stays five bytes long.
    CFDataSetLength(m, -1);
    EXPECT_EQ(5, CFDataGetLength(m));
    // Appending the data to itself reads the bytes before changing them.
    CFDataAppendBytes(m, CFDataGetBytePtr(m), 2);
    // After appending the first two bytes (1, 1), the length is 7 and index 6 holds 1.
    EXPECT_EQ(1, CFDataGetBytePtr(m)[6]);

    CFDataRef fixed = CFDataCreate(kCFAllocatorDefault, bytes, 4);
    CFDataAppendBytes(const_cast<CFMutableDataRef>(fixed), bytes, 4);
    EXPECT_EQ(4, CFDataGetLength(fixed));
    // Immutable data hands out no writable pointer.
    EXPECT_EQ(nullptr, CFDataGetMutableBytePtr(const_cast<CFMutableDataRef>(fixed)));
    EXPECT_EQ(nullptr, CFDataCreate(kCFAllocatorDefault, nullptr, 3));
    // A null source with a nonzero length, or a negative length, makes no data.
    EXPECT_EQ(nullptr, CFDataCreate(kCFAllocatorDefault, bytes, -1));

    CFDataRef same = CFDataCreateCopy(kCFAllocatorDefault, fixed);
    EXPECT_TRUE(CFEqual(same, fixed));
    // Equal contents give equal hashes, which equality-keyed containers need.
    EXPECT_EQ(CFHash(same), CFHash(fixed));
    CFRelease(same);
    CFRelease(fixed);
    CFRelease(m);
}

}
