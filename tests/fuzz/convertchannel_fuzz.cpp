// Fuzz target: the messages the old-version converter leaves in the shared block of the
// converter channel. The program's side of a channel is created once per process; each
// input is written into the block as the converter would write it (from the first byte,
// the rest of the block zero) and read back through the fields the program reads: the
// progress counter, the message text, the password and the answer. Whatever the converter
// writes, the program reads no more than the block and no more than each field's limit.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "core/migration/convertchannel.h"
#include "core/migration/converterprotocol.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

struct SChannel {
    CConvertChannel channel;
    std::uint8_t* block = nullptr;  // the converter's own mapping of the block

    SChannel() {
        const QString scope = CConvertChannel::NewScope();
        FUZZ_EXPECT(channel.Create(scope));
        const QByteArray name = CConvertChannel::ObjectName(CConvertChannel::kSharedMemoryName, scope);
        const int fd = ::shm_open(name.constData(), O_RDWR, 0);
        FUZZ_EXPECT(fd >= 0);
        void* map = ::mmap(nullptr, CConvertChannel::kBlockSize, PROT_READ | PROT_WRITE,
                           MAP_SHARED, fd, 0);
        ::close(fd);
        FUZZ_EXPECT(map != MAP_FAILED);
        block = static_cast<std::uint8_t*>(map);
        // libFuzzer may end the process without running destructors: the names go now,
        // the objects stay open for this process.
        ::shm_unlink(name.constData());
        ::sem_unlink(CConvertChannel::ObjectName(CConvertChannel::kMutexName, scope).constData());
        for (const auto event : {CConvertChannel::EEvent::Progress, CConvertChannel::EEvent::Message,
                                 CConvertChannel::EEvent::Password,
                                 CConvertChannel::EEvent::PasswordAnswer,
                                 CConvertChannel::EEvent::Cancel})
            ::sem_unlink(CConvertChannel::ObjectName(CConvertChannel::EventName(event), scope)
                             .constData());
    }
    ~SChannel() {
        ::munmap(block, CConvertChannel::kBlockSize);
        channel.Close();  // removes the names
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SChannel s;
    std::memset(s.block, 0, CConvertChannel::kBlockSize);
    std::memcpy(s.block, data, std::min(size, CConvertChannel::kBlockSize));

    FUZZ_EXPECT(s.channel.Lock(1000));
    const std::int32_t counter = s.channel.Progress();
    const QString message = s.channel.MessageText(CConverterProtocol::kMaxMessageChars);
    const QByteArray password = s.channel.PasswordBytes();
    (void)s.channel.Answer();
    s.channel.Unlock();

    (void)counter;
    FUZZ_EXPECT(message.size() <= CConverterProtocol::kMaxMessageChars);
    FUZZ_EXPECT(password.size() <= qsizetype(CConvertChannel::kPasswordBytes));
    FUZZ_EXPECT(!password.contains('\0'));
    return 0;
}
