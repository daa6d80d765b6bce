// Calculation-object management: which support classes make objects, the
// keys, the queue of first runs, renumbering, replacement and deletion,
// with small objects of the base class made by a factory of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/registry/RegistryFixture.h"

namespace {

// Records its runs in a shared log; optionally watches a node while alive.
class TestCalc : public KorBaseCalculationObject {
public:
    TestCalc(std::string name, std::vector<std::string>& log, int& alive, IDataPublisher* watched)
        : m_name(std::move(name)), m_log(log), m_alive(alive), m_watched(watched) {
        ++m_alive;
    }
    ~TestCalc() override { --m_alive; }
    int Invoke() override {
        m_log.push_back(m_name);
        if (m_watched && !m_subscribed) {
            void* sub = nullptr;
            GetICalculationObject()->QueryInterface(IID_IDataSubscriber, &sub);
            m_watched->Subscribe(static_cast<IDataSubscriber*>(sub), ATTR_cvxValue, 0, 1);
            m_subscribed = true;
        }
        return 0;
    }
    void ReleaseRegistry() override {
        if (m_watched && m_subscribed) {
            void* sub = nullptr;
            GetICalculationObject()->QueryInterface(IID_IDataSubscriber, &sub);
            m_watched->Unsubscribe(static_cast<IDataSubscriber*>(sub), ATTR_cvxValue);
            m_subscribed = false;
        }
        KorBaseCalculationObject::ReleaseRegistry();
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int& m_alive;
    IDataPublisher* m_watched;
    bool m_subscribed = false;
};

const RegistryIdType kIndexChildren[] = {RID_Name, 0x2002, 0x2005, 0x2006, 0x2007};

struct CalcFixture {
    std::vector<std::string> log;
    int alive = 0;
    IDataPublisher* watched = nullptr;
    CalcClassFactory factory;
    std::unique_ptr<CoRegistry> reg;

    explicit CalcFixture(RegTypeEnum type = REG_KOR3) {
        for (int id = CalcClassFactory::kFirstClassId; id <= CalcClassFactory::kLastClassId; ++id)
            factory.Register(id, [this, id](CoRegistry&, const RegistryIdType* address)
                                     -> std::unique_ptr<KorBaseCalculationObject> {
                // Only the index parameters that a test gives classes make objects; the
                // classes that the shipped data gives other nodes make none here.
                const RegistryIdType* end = std::end(kIndexChildren);
                if (address[0] != 0x5007 || std::find(std::begin(kIndexChildren), end, address[2]) == end)
                    return nullptr;
                return std::make_unique<TestCalc>(std::to_string(id) + "@" + std::to_string(address[2]), log,
                                                  alive, watched);
            });
        reg = std::make_unique<CoRegistry>(&factory);
        EXPECT_EQ(reg->Create(type, static_cast<RevEnum>(28)), S_OK);
        reg->_SetCreated();
    }
    // Gives the parameters of every index instance these support classes.
    void Classes(std::initializer_list<int> ids) {
        size_t i = 0;
        for (int id : ids)
            reg->GetDescNode(Addr{0x5007, RID_IndexInstance, kIndexChildren[i++]})
                ->SetAttribute(ATTR_SupportClass, TqlVariant(id));
    }
};

}  // namespace

TEST(CalcObjects, UnitsObjectsRunFirstMostRecentFirst) {
    CalcFixture f;
    f.Classes({4, 5, 6, 3, 7});  // three units objects, then two calculation objects
    // A specific instance is built while the registry is not created: its
    // objects wait in the queue until the registry is created again.
    ASSERT_EQ(f.reg->CreateSpecificInstance(Addr{0x5007}, RID_IndexInstance, 0), S_OK);
    EXPECT_EQ(f.log, (std::vector<std::string>{"6@8197", "5@8194", "4@8193", "3@8198", "7@8199"}));
    EXPECT_EQ(f.reg->GetNewCalcCount(), 0u);
    // A next-free instance of a created registry runs its objects within the
    // call, in the same order, once all its parameters are made.
    f.log.clear();
    RegistryIdType id = 0;
    ASSERT_EQ(f.reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
    EXPECT_EQ(f.log, (std::vector<std::string>{"6@8197", "5@8194", "4@8193", "3@8198", "7@8199"}));
    EXPECT_EQ(f.reg->GetNewCalcCount(), 0u);
}

TEST(CalcObjects, ClassIdsWithoutObjectsAndCategoryConditions) {
    struct Case {
        RegTypeEnum type;
        int classId;
        bool made;
    };
    const Case cases[] = {
        {REG_KOR3, 31, true},  {REG_KOR3, 47, true},  {REG_KOR3, 36, false}, {REG_KOR3, 43, false},
        {REG_XOL4, 31, false}, {REG_XOL4, 32, false}, {REG_XOL4, 47, false}, {REG_XOL4, 36, true},
        {REG_KOR3, 45, false}, {REG_KOR3, 0, false},  {REG_KOR3, 72, false}, {REG_KOR3, 1, true},
    };
    for (const Case& c : cases) {
        CalcFixture f(c.type);
        f.Classes({c.classId});
        RegistryIdType id = 0;
        ASSERT_EQ(f.reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
        ICalculationObject* object = nullptr;
        EXPECT_EQ(SUCCEEDED(f.reg->GetCalculationObject(RID_Name, &object)), c.made) << c.type << "/" << c.classId;
        EXPECT_EQ(object != nullptr, c.made);
        EXPECT_EQ(f.reg->GetRegNode(Addr{0x5007, 0x8000, RID_Name})->GetCalcKey() != 0, c.made);
    }
}

TEST(CalcObjects, InstanceKeysRenumberingAndDeletion) {
    CalcFixture f;
    f.Classes({0, 0, 18});  // the velocity selector is kept per instance
    for (short n : {0, 2}) ASSERT_EQ(f.reg->CreateSpecificInstance(Addr{0x5007}, RID_IndexInstance, n), S_OK);
    const int key0 = static_cast<int>(0x80002005u), key2 = static_cast<int>(0x80022005u);
    ICalculationObject* object = nullptr;
    EXPECT_EQ(f.reg->GetCalculationObject(key0, &object), S_OK);
    EXPECT_EQ(f.reg->GetCalculationObject(key2, &object), S_OK);
    EXPECT_EQ(f.alive, 2);

    // Renumbering instance 2 to 1 moves its object to instance 1's key.
    EXPECT_EQ(f.reg->RenumberCalcObjects(f.reg->GetRegNode(Addr{0x5007, 0x8002}), 1), S_OK);
    EXPECT_EQ(f.reg->GetCalculationObject(key2, &object), E_FAIL);
    EXPECT_EQ(f.reg->GetCalculationObject(static_cast<int>(0x80012005u), &object), S_OK);

    // Deleting an instance deletes its objects; destroying the registry the rest.
    EXPECT_EQ(f.reg->DeleteInstance(Addr{0x5007, 0x8000}), S_OK);
    EXPECT_EQ(f.alive, 1);
    EXPECT_EQ(f.reg->DeleteCalc(key0), E_FAIL);
    f.reg->Destroy();
    EXPECT_EQ(f.alive, 0);
    EXPECT_EQ(f.reg->GetCalcCount(), 0u);
}

TEST(CalcObjects, AnObjectAlreadyUnderTheKeyIsReleasedAndDeleted) {
    CalcFixture f;
    f.Classes({0, 0, 0, 3});
    RegistryIdType id = 0;
    ASSERT_EQ(f.reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
    IDataPublisher* drive = nullptr;
    ASSERT_EQ(f.reg->GetPublisher(Addr{RID_MotorAxis, RID_DriveType}, drive), S_OK);
    RegNode* driveNode = f.reg->GetRegNode(Addr{RID_MotorAxis, RID_DriveType});
    const size_t before = driveNode->GetSubscriberCount();
    f.watched = drive;
    RegNode* dist = f.reg->GetRegNode(Addr{0x5007, 0x8000, 0x2006});
    // The same node's object made twice: one object, one subscription.
    for (int round = 0; round < 2; ++round) ASSERT_EQ(f.reg->InitializeCalc(dist, 3, TRUE), S_OK);
    EXPECT_EQ(driveNode->GetSubscriberCount(), before + 1);
    EXPECT_EQ(f.alive, 1);
    EXPECT_EQ(f.reg->GetCalcCount(), 1u);
    // A second node with the same id takes the key; the first node keeps none.
    ASSERT_EQ(f.reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
    EXPECT_EQ(dist->GetCalcKey(), 0);
    EXPECT_EQ(driveNode->GetSubscriberCount(), before + 1);
    EXPECT_EQ(f.alive, 1);
    // Deleting the first node leaves the second node's object alone.
    EXPECT_EQ(f.reg->DeleteInstance(Addr{0x5007, 0x8000}), S_OK);
    EXPECT_EQ(f.alive, 1);
    f.reg->Destroy();
    EXPECT_EQ(f.alive, 0);
}

TEST(CalcObjects, InvokeAllInitializesEveryObjectAndKeepsTheState) {
    CalcFixture f;
    f.Classes({2, 2, 2});
    RegistryIdType id = 0;
    ASSERT_EQ(f.reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
    f.log.clear();
    f.reg->SetRegistryState(REGSTATE_CREATED, REGSUB_ONLINE);
    EXPECT_EQ(f.reg->_InvokeAllCalcs(1), S_OK);
    EXPECT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.reg->GetRegistryStateAndSubstate(), static_cast<uint32_t>(REGSTATE_CREATED) | REGSUB_ONLINE);
}
