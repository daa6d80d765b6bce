// The registry as the document's device stream reaches it: through the
// IRegistryIO part found by QueryInterface on IRegistry.
#include <gtest/gtest.h>

#include "corelib/CoreInterfaceIds.h"
#include "registry/IRegistryIO.h"
#include "tests/registry/MemoryStreamIO.h"
#include "tests/registry/RegistryFixture.h"

namespace {

// Checks the registry's IRegistryIO part, through which a device stream is handed to the registry.
// The part is reached by QueryInterface from IRegistry and leads back the same way. SetStreamIO
// then decides where the registry's RegStream reads and sends: to the stream given last, or
// nowhere after null.
IRegistryIO* RegistryIOOf(CoRegistry& reg) {
    void* found = nullptr;
    EXPECT_EQ(reg.GetRegistryInterface()->QueryInterface(IID_IRegistryIO, &found), S_OK);
    return static_cast<IRegistryIO*>(found);
}

TEST(IRegistryIOPart, BothPartsFindEachOtherAndRefuseOtherIds) {
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    IRegistryIO* io = RegistryIOOf(reg);
    ASSERT_NE(io, nullptr);
    // The two parts lie at different addresses in the same registry, so a pointer to one can't be
    // cast to the other; QueryInterface has to be asked.
    EXPECT_NE(static_cast<void*>(io), static_cast<void*>(ir));

    struct Case {
        IUnknown* from;
        const GUID* iid;
        void* expected;
        HRESULT result;
    };
    const Case cases[] = {
        {ir, &IID_IRegistry, ir, S_OK},       {ir, &IID_IRegistryIO, io, S_OK},
        {io, &IID_IRegistry, ir, S_OK},       {io, &IID_IRegistryIO, io, S_OK},
        {io, &IID_IDataPublisher, nullptr, E_FAIL}, {io, &IID_IStreamIO, nullptr, E_FAIL},
    };
    for (const Case& c : cases) {
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.from->QueryInterface(*c.iid, &found), c.result);
        EXPECT_EQ(found, c.expected);
    }
    EXPECT_EQ(io->QueryInterface(IID_IRegistry, nullptr), E_FAIL);
    EXPECT_EQ(io->AddRef(), 1u);
    EXPECT_EQ(io->Release(), 1u);
    EXPECT_EQ(io->Release(), 1u);  // counts nothing: the part lives as long as the registry
}

TEST(IRegistryIOPart, SetStreamIOBindsReplacesAndUnbindsTheDatagramStream) {
    CoRegistry reg;
    IRegistryIO* io = RegistryIOOf(reg);
    RegStream& stream = reg.GetRegStream();
    // A size of -1 means that no stream is bound, while a bound stream with nothing received
    // answers 0, as the second one does below.
    EXPECT_EQ(stream.GetSize(), -1);

    MemoryStreamIO first, second;
    first.Receive({1, 2, 3});
    EXPECT_EQ(io->SetStreamIO(&first), S_OK);
    EXPECT_EQ(stream.GetSize(), 3);
    const unsigned char request[] = {0xAB, 0xCD};
    EXPECT_TRUE(stream.PutUChar(request, 2));
    EXPECT_TRUE(stream.Flush());
    // Both bytes go out as one datagram, and not before Flush.
    ASSERT_EQ(first.Sent().size(), 1u);
    EXPECT_EQ(first.Sent()[0], (std::vector<BYTE>{0xAB, 0xCD}));

    // A reconnect hands over another stream: the next request goes there.
    EXPECT_EQ(io->SetStreamIO(&second), S_OK);
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_TRUE(stream.PutUChar(request, 1));
    EXPECT_TRUE(stream.Flush());
    // The old stream still has its one datagram: nothing more reaches it after the change.
    EXPECT_EQ(first.Sent().size(), 1u);
    ASSERT_EQ(second.Sent().size(), 1u);

    EXPECT_EQ(io->SetStreamIO(nullptr), S_OK);
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_FALSE(stream.PutUChar(request, 1));
    EXPECT_FALSE(stream.Flush());
}

}  // namespace
