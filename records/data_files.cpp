/*
 * Defines the four global DataFiles, each tied to its layout and to a global record buffer through
 * function pointers. bindingFor makes the save and load functions, which encode the buffer into a
 * raw image of Rec::kSize bytes or decode it back. TRACK and HISTORY also get a memo span and a
 * clear function that resets the memo; CLIENTS and TRCODE have no memo.
 */
#include <span>

#include "records/data_file.h"
#include "records/file_layouts.h"
#include "records/record_buffers.h"

// The program's data files, each bound to its record buffer.
namespace dw {
namespace {

// The buffer is a template argument so that the captureless lambdas can name it and still convert
// to the plain function pointers that Binding holds.
template <class Rec, Rec& buffer>
DataFile::Binding bindingFor(std::span<std::uint8_t> (*memo)(), void (*clear)(ClearTo)) {
  return {
      [](std::uint8_t* image) { buffer.encode(std::span<std::uint8_t, Rec::kSize>(image, Rec::kSize)); },
      [](const std::uint8_t* image) { buffer.decode(std::span<const std::uint8_t, Rec::kSize>(image, Rec::kSize)); },
      clear,
      memo,
  };
}

std::span<std::uint8_t> memoBytes() {
  return {reinterpret_cast<std::uint8_t*>(TRA_MEMO.bytes.data()), TRA_MEMO.bytes.size()};
}
std::span<std::uint8_t> historyMemoBytes() {
  return {reinterpret_cast<std::uint8_t*>(HIS_MEMO.bytes.data()), HIS_MEMO.bytes.size()};
}

}  // namespace

DataFile TRACK_FILE(FileId::Track, trackLayout(),
                    bindingFor<TrackRecord, TRA>(&memoBytes, [](ClearTo to) {
                      TRA.clear(to);
                      TRA_MEMO = TrackMemo{};
                    }));
DataFile CLIENTS_FILE(FileId::Clients, clientsLayout(),
                      bindingFor<ClientRecord, CLI>(nullptr, [](ClearTo to) { CLI.clear(to); }));
DataFile TRCODE_FILE(FileId::Trcode, trcodeLayout(),
                     bindingFor<TrcodeRecord, TRC>(nullptr, [](ClearTo to) { TRC.clear(to); }));
DataFile HISTORY_FILE(FileId::History, historyLayout(),
                      bindingFor<HistoryRecord, HIS>(&historyMemoBytes, [](ClearTo to) {
                        HIS.clear(to);
                        HIS_MEMO = HistoryMemo{};
                      }));

}  // namespace dw
