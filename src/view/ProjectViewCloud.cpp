// The Cloud tab: the cloud item list, the links between project files and
// cloud files, and the single-file transfers and comparison behind the
// tab's buttons. The provider is reached only through cloud::ICloudAPI;
// every statement runs on the main thread, except the content read of an
// upload, which runs on the job's worker while the job holds the connection.

#include <algorithm>
#include <mutex>
#include <vector>

#include "busy/Busy.h"
#include "cloud/CloudDropboxAPI.h"
#include "cloud/CloudGoogleDriveAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/CloudOneDriveAPI.h"
#include "cloud/ICloudAPI.h"
#include "db/SqliteBlob.h"
#include "db/SqliteConnection.h"
#include "diff/TextDiffP.h"
#include "diff/Comparison.h"
#include "diff/WindowDiff.h"
#include "nme/Lib.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/utils/Timer.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "ui/Stage.h"
#include "ui/window/Alert.h"
#include "ui/window/Box.h"
#include "view/EditorType.h"
#include "view/ProjectHelper.h"
#include "view/ProjectView.h"
#include "view/ProjectViewSupport.h"
#include "view/ViewHelpers.h"

namespace view {

using nme::events::Event;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using projectview::optText;
using projectview::refuse;
using projectview::selectRows;

namespace {

// For requests that ended without reporting an error yet brought nothing back.
const char* const NO_DATA = "No data was received from the cloud storage.";

// The text of a value a job raised.
std::string errorValueText(const rt::Dynamic& error) {
  // A raised string is shown as it stands; other values go through their general text form.
  return error.isString() ? error.asString() : error.toString();
}

void alertFailure(const std::string& message) { refuse("Error:", message, 100); }

// A failed exchange in the alert's text, whole, with the service's own
// description of it when the answer carried one.
template <class Api>
std::string failureText(Api& api, const rt::Dynamic& error, const rt::Dynamic& answer) {
  // The job's own error comes first and the service's description, if not empty, on a line below.
  // Callers pass the answer the job stored before it raised, which may still be null.
  std::string text = errorValueText(error);
  std::optional<std::string> described = api.getJSONErrorDescription(answer);
  if (described && !described->empty()) text += "\n" + *described;
  return text;
}

// Callers test the result before use, since a cleared selection holds no node.
std::shared_ptr<cloud::CloudItemNode> nodeOf(const rt::Dynamic& v) { return v.as<cloud::CloudItemNode>(); }

// NULL and text count as 0, which for the progress column means "nothing to resume". A fraction is
// cut off, so 12.7 gives 12.
std::int64_t intOr0(const rt::Dynamic& v) {
  if (!v.isNumber()) return 0;
  return v.isInt() ? v.asInt() : static_cast<std::int64_t>(v.asFloat());
}

// Unlike intOr0 this keeps "no number" apart from 0, which matters for `type`, where 0 is a
// folder.
std::optional<int> optInt(const rt::Dynamic& v) {
  if (!v.isNumber()) return std::nullopt;
  return v.asInt();
}

// A content column as bytes: a BLOB as it is, a text by its UTF-8 bytes,
// NULL as nothing.
std::shared_ptr<rt::Bytes> contentBytes(const rt::Dynamic& v) {
  if (auto b = v.as<rt::Bytes>()) return b;
  // NULL is caught before the text conversion below, so it gives zero bytes and not the text form
  // of a null value.
  if (v.isNull()) return std::make_shared<rt::Bytes>();
  return rt::Bytes::ofString(v.isString() ? v.asString() : v.toString());
}

std::string bytesText(const std::shared_ptr<rt::Bytes>& b) {
  // The bytes are taken over one by one without checking or changing their encoding; a null
  // pointer reads as empty text.
  return b ? std::string(b->data.begin(), b->data.end()) : std::string();
}

// Every line end, of either style, becomes a visible pilcrow and a line
// feed, so that line ends take part in the comparison and a change of
// style alone compares equal.
std::string markLineEnds(const std::string& text) {
  std::string out;
  // Each line end grows the text by one or two bytes, so some slack is reserved. It is only a
  // guess at the need; the string still grows if there are more.
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      // The line feed of a CR LF pair is skipped so that the pair counts as one line end.
      // "a\r\nb\n" becomes "a", pilcrow, feed, "b", pilcrow, feed, the same as "a\nb\n" gives; a
      // lone CR is treated alike.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\xC2\xB6\n";
    } else {
      out += ch;
    }
  }
  return out;
}

// Unfinished on purpose: the caller appends the cloud system's id and then its WHERE clause. The
// id is tested in the join and not in WHERE, so an item without a link still gives a row, with a
// NULL cloudKey.
const char* const ITEM_QUERY =
    "SELECT ps.id, ps.type, ps.name, ps.extension, ps.content_type, cs.cloudKey FROM ProjectStructure ps LEFT "
    "OUTER JOIN CloudStructure cs ON ps.id = cs.projectId AND cs.cloudId = ";

// What one click of the download button read of the selected item.
struct Snapshot {
  // Stays empty when nothing was selected, which the picker's OK handler takes as "make a new
  // file".
  std::optional<int> id;
  std::optional<int> type;
  std::optional<std::string> extension;
  std::optional<std::string> contentType;
  std::optional<std::string> cloudKey;
  // Size, stamp and progress describe the copy fetched last time; downloadFromCloud compares them
  // with the service's present answer to decide whether to resume.
  std::int64_t cloudSize = 0;
  std::optional<std::string> cloudMofidied;
  std::int64_t cloudDownloadProgress = 0;
};

// Cells shared by a job's worker and its callbacks.
struct JobCells {
  // Guards the cells below while the worker's callbacks write to them.
  std::mutex m;
  rt::Dynamic result;
  // The last error reported wins. The worker raises it after its request returns, which leads to
  // the job's failure callback.
  std::optional<std::string> error;
  std::vector<std::string> warnings;
};

void showWarnings(JobCells& cells) {
  std::vector<std::string> warnings;
  {
    std::lock_guard lock(cells.m);
    // Swapped out under the lock and shown after it is released, so the mutex is not held while
    // alerts open. The swap also empties the cell, so a warning isn't shown twice.
    warnings.swap(cells.warnings);
  }
  for (const std::string& w : warnings) refuse("Warning", w, 50);
}

}  // namespace

// One chunked download, range by range.
struct ProjectView::CloudTransfer {
  // Row id of the project file, used both for its links and as the row of its content blob.
  int id = -1;
  std::string key;
  // Full length of the file in bytes. A range whose end reaches size - 1 is the last.
  std::int64_t size = 0;
  // First and last byte of the next range to store, both inclusive and counted from 0. With chunks
  // of 100 and a size of 250 the ranges are 0-99, 100-199 and 200-249.
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::optional<std::string> extension;
  std::optional<std::string> contentType;
  // The ranges one job fetched, from `from` on, and the failure that ended
  // the job's fetching early.
  std::vector<std::shared_ptr<rt::Bytes>> buffers;
  // Moved out by rangeArrived along with the buffers, so that the next job starts with both empty.
  std::optional<std::string> error;
  // Held here and not in a local, so that the failure callback can also close it.
  std::shared_ptr<db::SqliteBlob> blob;
  // Set when a range could not be stored while the next ones were already
  // on their way: those are dropped when they arrive.
  bool stopped = false;
};

namespace {

// How many ranges one background job fetches before it hands them to the
// main thread, which stores each in its own transaction. The main thread
// takes one finished job a frame, so this is what lets a download go
// faster than a range a frame.
constexpr int RANGES_A_JOB = 8;

}  // namespace

// ---------------------------------------------------------------------------
// The provider

std::shared_ptr<cloud::ICloudAPI> ProjectView::makeCloudProvider(int cloudSystemId) {
  // An id other than these throws, so callers never get a null provider from here.
  switch (cloudSystemId) {
    case 3:
      return std::make_shared<cloud::CloudDropboxAPI>();
    case 2:
      return std::make_shared<cloud::CloudOneDriveAPI>();
    case 1:
      return std::make_shared<cloud::CloudGoogleDriveAPI>();
    default:
      throw rt::Error(UNKNOWN_CLOUD_SYSTEM);
  }
}

std::shared_ptr<cloud::ICloudAPI> ProjectView::cloudProvider() {
  // Null only once the screen is gone.
  return cloudApi_;
}

namespace {

const char* const AUTHORISATION_WAIT_TEXT =
    "The cloud service's authorisation page has opened in your browser. Allow the access there, then try again.";

// The outcome of an authorisation, whenever it comes: it takes the place of
// the alert that says the browser is waiting, if that is still up, and
// waits for any other alert to be closed rather than be lost behind it.
void showAuthorisationOutcome(const std::string& text) {
  auto& box = ui::window::Alert::box();
  // The waiting alert is known by its text alone, so it must be opened with this same constant.
  if (box.isOpen() && box.messageField && box.messageField->get_text() == AUTHORISATION_WAIT_TEXT)
    ui::window::Alert::destroy();
  if (box.isOpen()) {
    // Tries again later for as long as another alert is open. The text is captured by value
    // because the caller's string is gone by then.
    nme::utils::Timer::delay([text] { showAuthorisationOutcome(text); }, 250);
    return;
  }
  refuse("Cloud storage", text, 100);
}

// Asks for the authorisation when there is none; true when the provider
// may be used now.
bool authorised(cloud::ICloudAPI& api) {
  // With a key at hand the caller goes straight on. Otherwise false is returned even if the flow
  // started well, as its outcome comes later through the report set in installCloudReports.
  if (api.isKeyObtained()) return true;
  try {
    api.obtainKey();
    // The flow goes on in the browser; the action is the user's to repeat.
    refuse("Cloud storage", AUTHORISATION_WAIT_TEXT, 100);
  } catch (...) {
    projectview::alertError("Cloud storage", std::current_exception());
  }
  return false;
}

}  // namespace

void installCloudReports() {
  cloud::BaseCloudAPI::setAuthorisationReport([](const std::string& text) {
    // Told on the local server's thread; alerts belong to the main thread.
    nme::Lib::postUICallback([text] { showAuthorisationOutcome(text); });
  });
}

// ---------------------------------------------------------------------------
// The cloud item list

void ProjectView::drawCloudItemList(const rt::Dynamic& nodeValue, const rt::Dynamic& onFolder,
                                    const rt::Dynamic& onFile) {
  // Shows one node: a folder as a sorted list of its children, a file as its description. Rows
  // carry the node they lead to and both callbacks, so cloudRowSelected can call this again for
  // the next level without knowing who opened the list.
  auto node = nodeOf(nodeValue);
  if (!node || !cloudApi_) throw rt::Error("Null Object Reference");
  cloud::ICloudAPI& api = *cloudApi_;
  // Cleared before the rows are built, so each call replaces the former level.
  cloudItemList->clearItems();
  auto record = [&](const std::shared_ptr<cloud::CloudItemNode>& target) {
    return rt::makeRecord({{"onfolder", onFolder}, {"onfile", onFile}, {"node", rt::Dynamic(target)}});
  };
  auto add = [&](const nme::text::TextFormatPtr& format, bool wrap, bool plainRow, const std::string& text,
                 const rt::Dynamic& data) {
    auto label = std::make_shared<TextField>();
    label->set_defaultTextFormat(format);
    label->set_width(cloudItemList->get_width() - mm(3));
    label->set_autoSize(TextFieldAutoSize::LEFT);
    label->set_selectable(false);
    label->set_wordWrap(wrap);
    // Plain rows show titles that come from the service, so they are set as text and not as
    // mark-up. Their label ignores the mouse so that the click reaches the row.
    if (plainRow) {
      label->set_x(mm(1));
      label->mouseEnabled = false;
      label->set_text(text);
    } else {
      label->set_htmlText(text);
    }
    auto row = std::make_shared<ui::list::ListItem>(label, nullptr);
    // The height is read after the text is set, because the label sizes itself to its content.
    row->set_itemHeight(mm(2) + label->get_height());
    row->data = data;
    if (plainRow) row->buttonMode = true;
    cloudItemList->addItem(row);
  };

  // The root has no parent and so gets no way up.
  if (auto parent = node->get_parent()) add(folderFormat, false, true, "..", record(parent));
  // A node without an item is not taken for a file here; it goes on to the listing of its
  // children.
  if (!node->item.isNull() && !api.isFolder(node)) {
    add(fileFormat, true, false, api.getFileDescription(node).value_or(""), record(node));
    // Tells the opener that a file is now chosen; the picker for downloads brightens its OK button
    // on this.
    if (onFile.isFunction()) onFile();
    return;
  }
  if (!node->child) return;
  // Split in two so that folders come before files whatever their titles are.
  std::vector<std::shared_ptr<cloud::CloudItemNode>> folders, files;
  for (const auto& [key, child] : *node->child)
    if (api.isFolder(child)) folders.push_back(child);
  for (const auto& [key, child] : *node->child)
    if (!api.isFolder(child)) files.push_back(child);
  // Byte order of the titles (upper-case ASCII before lower-case); a
  // missing title first.
  auto before = [&api](const std::shared_ptr<cloud::CloudItemNode>& a, const std::shared_ptr<cloud::CloudItemNode>& b) {
    auto ta = api.getItemTitle(a->item), tb = api.getItemTitle(b->item);
    // Two missing titles compare as equal, which a sort needs: neither may come before the other.
    // The stable sort then leaves them in the order of the child map.
    if (!ta) return tb.has_value();
    if (!tb) return false;
    return *ta < *tb;
  };
  std::stable_sort(folders.begin(), folders.end(), before);
  std::stable_sort(files.begin(), files.end(), before);
  for (const auto& f : folders) add(folderFormat, true, true, api.getItemTitle(f->item).value_or(""), record(f));
  for (const auto& f : files) add(fileFormat, true, true, api.getItemTitle(f->item).value_or(""), record(f));
  // The counterpart of onFile, called once the folder's rows are in place.
  if (onFolder.isFunction()) onFolder();
}

void ProjectView::cloudRowSelected(Event& event) {
  auto row = event.targetAs<ui::list::ListItem>();
  if (!row) throw rt::Error("Invalid Cast");
  // Copied out first, because drawing the next level clears the list that holds this row.
  rt::Dynamic data = row->data;
  // A row without a node drops the selection and leaves the list as it is.
  if (data.isNull() || data.get("node").isNull()) {
    selectedCloudNode = rt::Dynamic();
    return;
  }
  cloudItemList->set_scroll(0);
  // Opening a node also selects it; the OK handlers of the picker read selectedCloudNode to learn
  // what was chosen. The ".." row selects the parent in the same way.
  selectedCloudNode = data.get("node");
  selectedCloudOnFolder = data.get("onfolder");
  selectedCloudOnFile = data.get("onfile");
  drawCloudItemList(selectedCloudNode, selectedCloudOnFolder, selectedCloudOnFile);
}

// ---------------------------------------------------------------------------
// The cloud picker shared by the download and upload buttons

void ProjectView::openCloudPicker(std::function<void()> onOk, std::function<void()> onCancel, bool okDimsOnFolder) {
  // Builds the cloud tree in a job and then shows it with OK and Cancel. The project list and the
  // transfer buttons stay hidden until closeCloudPicker, which onOk and onCancel are expected to
  // call. Until the job ends neither button is visible.
  auto api = cloudApi_;
  projectItemList->set_visible(false);
  auto cells = std::make_shared<JobCells>();
  startJob(
      [api, cells] {
        auto root = api->buildItemTree([cells](const std::string& text) {
          // Warnings may arrive while the tree is being built, so they are gathered here and shown
          // once the job is over.
          std::lock_guard lock(cells->m);
          cells->warnings.push_back(text);
        });
        std::lock_guard lock(cells->m);
        cells->result = rt::Dynamic(root);
      },
      [this, cells, okDimsOnFolder] {
        // Comes before the screen check: the warnings are shown even if the view was closed
        // meanwhile.
        showWarnings(*cells);
        if (!screen_) return;
        rt::Dynamic root;
        {
          std::lock_guard lock(cells->m);
          root = cells->result;
        }
        if (root.isNull()) {
          refuse("Error", "Can't process cloud structure", 50);
          // Only Cancel is offered after a failure. Its handler is what brings the hidden project
          // list and buttons back.
          btnCancel->set_visible(true);
          return;
        }
        selectedCloudNode = root;
        if (okDimsOnFolder) {
          // Dimming is a hint only: the button can still be clicked, so the download's OK handler
          // tests for a folder itself.
          selectedCloudOnFolder = noArgs([this] { btnOk->set_alpha(0.5); });
          selectedCloudOnFile = noArgs([this] { btnOk->set_alpha(1.0); });
        } else {
          // Set to null explicitly, or callbacks left from an earlier download would dim the
          // button for an upload, where a folder is a proper choice.
          selectedCloudOnFolder = selectedCloudOnFile = rt::Dynamic();
        }
        cloudItemList->set_visible(true);
        drawCloudItemList(selectedCloudNode, selectedCloudOnFolder, selectedCloudOnFile);
        btnOk->set_visible(true);
        btnCancel->set_visible(true);
      },
      [this, cells](const rt::Dynamic& error) {
        showWarnings(*cells);
        if (!screen_) return;
        // The cause, where the listing failed for one it could not say.
        std::string why = error.isNull() ? std::string() : error.toString();
        refuse("Error", "Can't process cloud structure" + (why.empty() ? std::string() : ": " + why), 50);
        btnCancel->set_visible(true);
      });
  btnCloudDownload->set_visible(false);
  btnCloudUpload->set_visible(false);
  tabProject->set_visible(false);
  // Kept on the screen because removing a listener later needs the same object that was added.
  screen_->okHandler = listener(std::move(onOk));
  screen_->cancelHandler = listener(std::move(onCancel));
  btnOk->addEventListener(MouseEvent::CLICK, screen_->okHandler);
  btnCancel->addEventListener(MouseEvent::CLICK, screen_->cancelHandler);
}

void ProjectView::closeCloudPicker(bool showUpload) {
  // Undoes openCloudPicker. The listeners must go, or the next opening would add a second pair and
  // one click would run both. The selection is left alone: callers read it and clear it
  // themselves.
  btnOk->removeEventListener(MouseEvent::CLICK, screen_->okHandler);
  btnCancel->removeEventListener(MouseEvent::CLICK, screen_->cancelHandler);
  btnOk->set_visible(false);
  // A folder may have dimmed the button; without this it would start dim the next time.
  btnOk->set_alpha(1.0);
  btnCancel->set_visible(false);
  btnCloudDownload->set_visible(true);
  btnCloudUpload->set_visible(showUpload);
  tabProject->set_visible(true);
  cloudItemList->set_visible(false);
  cloudItemList->clearItems();
  projectItemList->set_visible(true);
}

void ProjectView::refreshLinkedButtons(const std::optional<std::string>& extension,
                                       const std::optional<std::string>& contentType) {
  // Sets the three link buttons after a whole-file download. With no selection, as after making a
  // new file, all are hidden; the comparison also needs a type the editor knows.
  bool selected = selectedListProjectItem && !selectedListProjectItem->data.isNull();
  btnCloudUpload->set_visible(selected);
  btnCloudRemoveLink->set_visible(selected);
  btnCloudDiff->set_visible(selected && ProjectHelper::getEditorType(extension, contentType) != EditorType::UNKNOWN);
}

// ---------------------------------------------------------------------------
// Downloading

void ProjectView::cloudDownloadClicked() {
  auto api = cloudProvider();
  // Without a key this click only starts the authorisation, and the user has to click again.
  if (!api || !authorised(*api)) return;
  // Shared by the callbacks below, which run after this method has returned. They work with what
  // was read at the click, even if the selection changes while a question or the picker is open.
  auto snap = std::make_shared<Snapshot>();
  if (selectedListProjectItem && !selectedListProjectItem->data.isNull()) {
    // Reads the item with its link to the current cloud system. The outer join gives a row for an
    // unlinked item too, with the link columns NULL.
    selectRows(connection(), 1,
               "SELECT ps.id, ps.type, ps.name, ps.extension, ps.content_type, cs.cloudKey, cs.cloudSize, "
               "cs.cloudMofidied, cs.cloudDownloadProgress FROM ProjectStructure ps LEFT OUTER JOIN CloudStructure "
               "cs ON ps.id = cs.projectId AND cs.cloudId = " +
                   std::to_string(cloudSystemId()) + " WHERE ps.Id=" +
                   std::to_string(selectedListProjectItem->data.asInt()),
               rt::Dynamic(), [&](const rt::Dynamic& row) {
                 snap->id = optInt(row.get("id"));
                 snap->type = optInt(row.get("type"));
                 snap->extension = optText(row.get("extension"));
                 snap->contentType = optText(row.get("content_type"));
                 snap->cloudKey = optText(row.get("cloudKey"));
                 snap->cloudSize = intOr0(row.get("cloudSize"));
                 snap->cloudMofidied = optText(row.get("cloudMofidied"));
                 snap->cloudDownloadProgress = intOr0(row.get("cloudDownloadProgress"));
               });
  }

  if (snap->cloudKey) {
    // Folders and rows without an id are passed over silently.
    if (!snap->id || snap->type != 1) return;
    projectview::confirm("Overwrite local file from cloud?", [this, api, snap] {
      // The linked file as the service has it now.
      auto cells = std::make_shared<JobCells>();
      std::string key = *snap->cloudKey;
      startJob(
          [api, cells, key] {
            rt::Dynamic info = api->getFileInfo(key, [cells](const std::string& text) {
              std::lock_guard lock(cells->m);
              cells->error = text;
            });
            std::lock_guard lock(cells->m);
            // Stored before the error is raised, so that the failure callback can ask the provider
            // to describe the answer.
            cells->result = info;
            if (cells->error) throw rt::Error(*cells->error);
          },
          [this, api, cells, snap] {
            if (!screen_) return;
            rt::Dynamic info = cells->result;
            if (info.isNull()) {
              alertFailure(NO_DATA);
              return;
            }
            // An answer under another key, or without one, is not the linked file, and nothing is
            // overwritten.
            if (api->getItemKey(info) != snap->cloudKey) {
              alertFailure("The linked cloud file no longer exists.");
              return;
            }
            // The saved size, stamp and progress go in beside the fresh answer, so an interrupted
            // download can be continued here.
            downloadFromCloud(*snap->id, snap->cloudSize, snap->cloudMofidied, snap->cloudDownloadProgress, info,
                              snap->extension, snap->contentType);
          },
          [api, cells](const rt::Dynamic& error) { alertFailure(failureText(*api, error, cells->result)); });
    });
    return;
  }

  openCloudPicker(
      [this, api, snap] {
        auto node = nodeOf(selectedCloudNode);
        // OK on a folder does nothing and leaves the picker open for another choice.
        if (!node || api->isFolder(node)) return;
        // Closed before the question below, so the tab is back to normal whichever answer is
        // given. The node was taken out above, as the selection is cleared next.
        closeCloudPicker(snap->id && snap->type == 1);
        selectedCloudNode = rt::Dynamic();
        rt::Dynamic item = node->item;
        if (snap->id) {
          projectview::confirm("Overwrite local file from cloud?", [this, snap, item] {
            downloadFromCloud(*snap->id, snap->cloudSize, snap->cloudMofidied, snap->cloudDownloadProgress, item,
                              snap->extension, snap->contentType);
          });
          return;
        }
        // A new file in the current folder, named as the cloud file.
        std::string name = api->getItemTitle(item).value_or("");
        std::optional<std::string> extension = api->getItemFileExtension(item);
        // The title may already end in the extension, which the project keeps in its own column.
        // "report.txt" with "txt" is cut from 10 to 6 characters, "report". The length test keeps
        // the start position from going below zero.
        if (extension && !extension->empty() && name.size() > extension->size() &&
            name.compare(name.size() - extension->size() - 1, std::string::npos, "." + *extension) == 0)
          name.resize(name.size() - extension->size() - 1);
        // The name comes from the service: it must be one a project path
        // can hold.
        if (!projectview::isPathSafeName(name) || (extension && !extension->empty() &&
                                                   !projectview::isPathSafeName(*extension))) {
          refuse("New Script", "The cloud file's name can't be used for a project file.");
          return;
        }
        // `IS` also matches two NULL extensions, which `=` would not. Binned files don't count as
        // taking the name.
        int count = selectRows(connection(), 1,
                               "SELECT id FROM ProjectStructure WHERE parentId = ? AND name=? AND extension IS ? AND "
                               "deleted IS NULL",
                               rt::makeArray({currentFolderId, name, projectview::toDynamic(extension)}), nullptr);
        if (count != 0) {
          refuse("New Script", "Already exists!");
          return;
        }
        std::optional<std::string> contentType = api->getItemContentType(item);
        // The row must exist before the download, since the link and the content are stored under
        // its id. An id of -1 makes downloadFromCloud return false at once.
        int newId = insertFile(currentFolderId, name, extension, contentType.value_or(""));
        // False means that no job will redraw the list later, so the new row has to be shown from
        // here.
        if (!downloadFromCloud(newId, 0, std::nullopt, 0, item, extension, contentType) && newId != -1)
          drawProjectItemList(currentFolderId);
      },
      [this, snap] {
        closeCloudPicker(snap->id && snap->type == 1);
        selectedCloudNode = rt::Dynamic();
      },
      true);
}

bool ProjectView::downloadFromCloud(int id, std::int64_t cloudSize, const std::optional<std::string>& cloudMofidied,
                                    std::int64_t cloudDownloadProgress, const rt::Dynamic& item,
                                    const std::optional<std::string>& extension,
                                    const std::optional<std::string>& contentType) {
  // Links the file and picks one of three ways to fetch it: nothing to fetch, one request for a
  // small file, or a chain of ranges. True means a job was started and will finish the work; false
  // means nothing more will come, either after a refusal or because an empty file is already
  // stored.
  if (id == -1) return false;
  auto api = cloudApi_;
  if (!api) throw rt::Error("Null Object Reference");
  std::optional<std::string> key = api->getItemKey(item);
  std::int64_t size = api->getItemSize(item).value_or(0);
  if (!key) {
    alertFailure("The cloud file has no key.");
    return false;
  }
  // Comes before the transfer because the later updates of CloudStructure look for this link;
  // without the row they would change nothing.
  if (!linkProjectToCloudFileIfNotExists(id, *key)) return false;

  if (size <= PROGRESS_CHUNK) {
    if (size < 1) {
      // An empty file needs no request; zero bytes are stored directly.
      wholeFileFinish(id, std::make_shared<rt::Bytes>(), item, extension, contentType);
      return false;
    }
    auto cells = std::make_shared<JobCells>();
    auto bytes = std::make_shared<std::shared_ptr<rt::Bytes>>();
    startJob(
        [api, cells, bytes, key] {
          *bytes = api->downloadFile(*key, rt::Dynamic(), [cells](const std::string& text) {
            std::lock_guard lock(cells->m);
            cells->error = text;
          });
          if (cells->error) throw rt::Error(*cells->error);
        },
        [this, id, bytes, item, extension, contentType, size] {
          if (!screen_) return;
          // A file made for this download is in the list whatever came of it.
          if (!*bytes) {
            drawProjectItemList(currentFolderId);
            alertFailure(NO_DATA);
            return;
          }
          // A reply cut short is not the file: nothing is stored.
          if (static_cast<std::int64_t>((*bytes)->length()) != size) {
            drawProjectItemList(currentFolderId);
            alertFailure("The cloud storage sent " + std::to_string((*bytes)->length()) + " of " +
                         std::to_string(size) + " bytes; the file was not changed.");
            return;
          }
          wholeFileFinish(id, *bytes, item, extension, contentType);
        },
        [this](const rt::Dynamic& error) {
          // The list is redrawn only if the screen is still there, while the alert appears in
          // either case.
          if (screen_) drawProjectItemList(currentFolderId);
          alertFailure(errorValueText(error));
        });
    return true;
  }

  auto t = std::make_shared<CloudTransfer>();
  t->id = id;
  t->key = *key;
  t->size = size;
  t->extension = extension;
  t->contentType = contentType;
  t->from = 0;
  // `to` is the last byte of the range, hence the minus one. The size is above one chunk here, so
  // the first range is always full.
  t->to = PROGRESS_CHUNK - 1;
  std::optional<std::string> stamp = api->getItemModifiedDate(item);
  // Resuming needs a recorded progress short of the end and a cloud file with the same size and
  // stamp as before. If either differs, bytes of two versions would be mixed, so the download
  // starts over.
  bool resume = cloudDownloadProgress >= 1 && cloudDownloadProgress < cloudSize && size == cloudSize &&
                stamp == cloudMofidied;
  if (resume) {
    // The progress is the index of the last byte stored. With 99 recorded, a size of 250 and
    // chunks of 100, the next range is 100-199.
    t->from = cloudDownloadProgress + 1;
    t->to = std::min(t->from + PROGRESS_CHUNK, cloudSize) - 1;
  } else {
    // SQLite's incremental blob writes can't lengthen a value, so the content must have its full
    // size before the first range is stored. A resumed download keeps the space it was given at
    // its start.
    if (!reservContentSpaceAndLockFile(id, size)) {
      if (busy::Busy::w) busy::Busy::clear();
      return false;
    }
    // The size and stamp of the copy being fetched, so that an
    // interrupted download can tell later whether it may go on.
    projectview::runWrite(connection(), "Update download progress error", [&] {
      // The NULL progress reads as 0 later, so a download that fails before its first range is
      // stored begins anew and is not resumed.
      connection()->request(
          "UPDATE CloudStructure SET cloudSize=?, cloudMofidied=?, cloudDownloadProgress=NULL WHERE projectId=? and "
          "cloudId=? and cloudKey=?",
          rt::makeArray({size, projectview::toDynamic(stamp), id, cloudSystemId(), *key}));
    });
  }
  startRange(t);
  // The share already stored, scaled to 360: 99 of 250 bytes gives about 142.6.
  if (resume) busy::Busy::progress(0, static_cast<double>(t->from - 1) / static_cast<double>(cloudSize) * 360);
  return true;
}

void ProjectView::startRange(const std::shared_ptr<CloudTransfer>& t) {
  auto api = cloudApi_;
  auto error = std::make_shared<std::optional<std::string>>();
  auto fetched = std::make_shared<std::vector<std::shared_ptr<rt::Bytes>>>();
  // The worker gets copies and never touches the transfer, which the main thread may be using to
  // store earlier ranges at the same time.
  std::int64_t from = t->from, to = t->to, size = t->size, chunk = PROGRESS_CHUNK;
  std::string key = t->key;
  startJob(
      [api, error, fetched, key, from, to, size, chunk] {
        std::int64_t f = from, e = to;
        // Fetches consecutive ranges until the limit, the end of the file or a bad reply. With
        // chunks of 100 and a size of 1000, the first job brings 0-99 to 700-799 and the second
        // 800-899 and 900-999.
        for (int i = 0; i < RANGES_A_JOB; ++i) {
          rt::Dynamic range = rt::makeRecord({{"from", rt::Dynamic(f)}, {"to", rt::Dynamic(e)}});
          auto bytes = api->downloadFile(key, range, [error](const std::string& text) { *error = text; });
          // Returns instead of throwing, so the ranges fetched before the error still reach
          // rangeArrived and are stored.
          if (*error || !bytes) return;
          // Pushed before its length is checked, so a wrong one arrives as the last buffer.
          fetched->push_back(bytes);
          // A reply of the wrong length ends the chain; the main thread says so.
          if (static_cast<std::int64_t>(bytes->length()) != e - f + 1 || e + 1 >= size) return;
          f = e + 1;
          e = std::min(f + chunk, size) - 1;
        }
      },
      [this, t, error, fetched] {
        // Handed over on the main thread, where rangeArrived reads it next.
        t->buffers = std::move(*fetched);
        t->error = *error;
        // The busy window stays up from one job to the next.
        if (!screen_ || t->stopped || !rangeArrived(t)) busy::Busy::clear();
      },
      [this, t](const rt::Dynamic& e) {
        if (t->blob) t->blob->close();
        // The file the download made (locked, partly there) shows in the list.
        if (screen_) drawProjectItemList(currentFolderId);
        // After a failed store the user has already been told, so a second alert is left out.
        if (!t->stopped) alertFailure(errorValueText(e));
      },
      true);
}

bool ProjectView::rangeArrived(const std::shared_ptr<CloudTransfer>& t) {
  // The file stays locked with the progress of the last range recorded
  // whenever the chain stops early.
  std::vector<std::shared_ptr<rt::Bytes>> buffers = std::move(t->buffers);
  std::optional<std::string> error = std::move(t->error);
  t->buffers.clear();
  t->error.reset();
  // The ranges that came whole, and what ended the job early.
  std::size_t whole = 0;
  std::optional<std::string> failure = error;
  {
    std::int64_t f = t->from, e = t->to;
    // Walks the ranges in the order they were asked for and counts those of the exact length. A
    // wrong one ends the count, as everything after it would land at the wrong place.
    for (const auto& b : buffers) {
      std::int64_t expected = e - f + 1;
      if (static_cast<std::int64_t>(b->length()) != expected) {
        failure = "The cloud storage sent " + std::to_string(b->length()) + " bytes for a range of " +
                  std::to_string(expected) + "; the download was stopped.";
        break;
      }
      ++whole;
      f = e + 1;
      e = std::min(f + PROGRESS_CHUNK, t->size) - 1;
    }
  }
  // Nothing at all and no error counts as a failure. A missing reply after some good ranges does
  // not: those are stored and the next job asks for the missing one again.
  if (buffers.empty() && !failure) failure = NO_DATA;
  std::int64_t first = t->from;
  // The first byte after the whole ranges. From 0 with a size of 250 and chunks of 100, three
  // ranges give 100, 200 and then 250, capped at the size, which is the end.
  for (std::size_t i = 0; i < whole; ++i)
    first = std::min<std::int64_t>(first + PROGRESS_CHUNK, t->size);
  bool reachesEnd = first >= t->size;
  // The next ranges are fetched while these are written: the network and
  // the disk work side by side. Their arrival checks `stopped` first.
  bool fetching = !failure && !reachesEnd;
  // Saved before the transfer is moved on below, since the loop that stores these buffers needs
  // the old bounds.
  std::int64_t from = t->from, to = t->to;
  if (fetching) {
    t->from = first;
    t->to = std::min(t->from + PROGRESS_CHUNK, t->size) - 1;
    startRange(t);
  }
  for (std::size_t i = 0; i < whole; ++i) {
    // Stored in order, each with its own progress, so a failure here loses only this range and
    // those behind it.
    if (!storeRange(t, buffers[i], from, to)) {
      // With the next ranges on their way the busy window stays until they
      // arrive and are dropped.
      t->stopped = true;
      drawProjectItemList(currentFolderId);
      return fetching;
    }
    // Must step exactly as the worker did in startRange, or a buffer would be written at the wrong
    // offset.
    from = to + 1;
    to = std::min(from + PROGRESS_CHUNK, t->size) - 1;
  }
  // Checked only after the good ranges are stored, so a later attempt can go on from them.
  if (failure) {
    drawProjectItemList(currentFolderId);
    alertFailure(*failure);
    return false;
  }
  if (reachesEnd) {
    // Cleared here, and true returned, so that startRange's callback doesn't clear the window a
    // second time.
    busy::Busy::clear();
    btnCloudUpload->set_visible(true);
    btnCloudRemoveLink->set_visible(true);
    btnCloudDiff->set_visible(ProjectHelper::getEditorType(t->extension, t->contentType) != EditorType::UNKNOWN);
    drawProjectItemList(currentFolderId);
    return true;
  }
  // With 200 of 250 bytes done this gives 288 of 360.
  busy::Busy::progress(0, static_cast<double>(first) / static_cast<double>(t->size) * 360);
  return true;
}

bool ProjectView::storeRange(const std::shared_ptr<CloudTransfer>& t, const std::shared_ptr<rt::Bytes>& buffer,
                             std::int64_t from, std::int64_t to) {
  // The range's bytes and the progress that names them are written in one
  // transaction: the recorded progress never claims bytes that are not
  // there, and one commit a range is all the disk sees.
  bool last = to + 1 >= t->size;
  // An unfinished file records the index of its last byte, a finished one its full size. For 250
  // bytes the last range ends at 249 but 250 is stored; 249 would pass the resume test and ask for
  // a range past the end.
  std::int64_t progress = last ? t->size : to;
  auto c = connection();
  return projectview::runWrite(c, "Update download progress error", [&] {
    try {
      t->blob = c->blobOpen("ProjectStructureContent", "content", t->id);
      t->blob->write(buffer, static_cast<int>(to - from + 1), 0, static_cast<int>(from));
      t->blob->close();
    } catch (...) {
      // Closed on failure as well, then rethrown so that runWrite learns of it and reports it.
      if (t->blob) t->blob->close();
      throw;
    }
    c->request("UPDATE CloudStructure SET cloudDownloadProgress=? WHERE projectId=? and cloudId=? and cloudKey=?",
               rt::makeArray({progress, t->id, cloudSystemId(), t->key}));
    // The file is unlocked in the same transaction as its last bytes, so it isn't seen unlocked
    // while incomplete.
    if (last) c->request("UPDATE ProjectStructure SET locked=0 WHERE id=?", rt::makeArray({t->id}));
  });
}

void ProjectView::wholeFileFinish(int id, const std::shared_ptr<rt::Bytes>& content, const rt::Dynamic& item,
                                  const std::optional<std::string>& extension,
                                  const std::optional<std::string>& contentType) {
  // The shared ending of the empty file and the single request; a chain of ranges ends in
  // rangeArrived instead. The item supplies the key, size and stamp recorded for the link.
  updateFileContent(id, content, item);
  refreshLinkedButtons(extension, contentType);
  drawProjectItemList(currentFolderId);
}

// ---------------------------------------------------------------------------
// Links and content

bool ProjectView::linkProjectToCloudFileIfNotExists(int id, const std::string& cloudKey) {
  auto c = connection();
  int system = cloudSystemId();
  return projectview::runWrite(c, "Link file to cloud error", [&] {
    // Existence test and insert are one statement, so calling this for a link already there
    // changes nothing and still counts as success. The three values are bound twice, in the same
    // order.
    c->request(
        "INSERT INTO CloudStructure (cloudId, projectId, cloudKey)\r\n                        SELECT ?,?,? WHERE NOT "
        "EXISTS (SELECT * FROM CloudStructure WHERE cloudId = ? AND projectId = ? AND cloudKey = ? LIMIT 1);",
        rt::makeArray({system, id, cloudKey, system, id, cloudKey}));
  });
}

bool ProjectView::updateCloudDownloadProgress(int id, const std::string& cloudKey, std::int64_t progress, bool unlock) {
  auto c = connection();
  // Progress and unlocking share one write, so a failure of either leaves neither behind.
  return projectview::runWrite(c, "Update download progress error", [&] {
    c->request("UPDATE CloudStructure SET cloudDownloadProgress=? WHERE projectId=? and cloudId=? and cloudKey=?",
               rt::makeArray({progress, id, cloudSystemId(), cloudKey}));
    if (unlock) c->request("UPDATE ProjectStructure SET locked=0 WHERE id=?", rt::makeArray({id}));
  });
}

bool ProjectView::updateFileContent(int id, const std::shared_ptr<rt::Bytes>& content, const rt::Dynamic& item) {
  auto c = connection();
  return projectview::runWrite(c, "Update file error", [&] {
    c->request("UPDATE ProjectStructure SET locked=0 WHERE id=?", rt::makeArray({id}));
    // A null content is stored as an empty blob and not as NULL.
    c->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
               rt::makeArray({rt::Dynamic(content ? content : std::make_shared<rt::Bytes>()), id}));
    // Without an item or a provider only the content is replaced and the file unlocked; the link's
    // columns stay as they were.
    if (item.isNull() || !cloudApi_) return;
    std::optional<std::string> key = cloudApi_->getItemKey(item);
    std::int64_t size = cloudApi_->getItemSize(item).value_or(0);
    std::optional<std::string> stamp = cloudApi_->getItemModifiedDate(item);
    // Progress equal to the size marks the copy as complete, so downloadFromCloud won't try to
    // resume it. The key is part of the condition, so links to other cloud files are untouched.
    c->request(
        "UPDATE CloudStructure SET cloudSize=?, cloudMofidied=?, cloudDownloadProgress=? WHERE projectId=? and "
        "cloudId=? and cloudKey=?",
        rt::makeArray({size, projectview::toDynamic(stamp), size, id, cloudSystemId(), projectview::toDynamic(key)}));
  });
}

bool ProjectView::removeLinkToCloudFile(int id, const std::string& cloudKey) {
  auto c = connection();
  return projectview::runWrite(c, "Remove file link to cloud error", [&] {
    // Only the link row goes; neither the project file nor the cloud file is touched.
    c->request("DELETE FROM CloudStructure WHERE cloudId = ? AND projectId = ? AND cloudKey = ?",
               rt::makeArray({cloudSystemId(), id, cloudKey}));
  });
}

void ProjectView::cloudRemoveLinkClicked() {
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) return;
  // Taken before the question, so the answer applies to the item that was selected when it was
  // asked.
  int itemId = selectedListProjectItem->data.asInt();
  projectview::confirm("Remove link to cloud file?", [this, itemId] {
    if (!screen_) return;
    selectRows(connection(), 100,
               ITEM_QUERY + std::to_string(cloudSystemId()) + " WHERE ps.Id=" + std::to_string(itemId),
               rt::Dynamic(), [&](const rt::Dynamic& row) {
                 // An unlinked item still gives a row, so the key is tested here. With several
                 // links to this cloud system, each row's link is removed in turn.
                 auto key = optText(row.get("cloudKey"));
                 if (optInt(row.get("type")) != 1 || !key) return;
                 if (removeLinkToCloudFile(row.get("id").asInt(), *key)) {
                   btnCloudRemoveLink->set_visible(false);
                   btnCloudDiff->set_visible(false);
                 }
               });
  });
}

// ---------------------------------------------------------------------------
// Uploading

void ProjectView::sendToCloud(int id, const std::optional<std::string>& key, const rt::Dynamic& parentNode,
                              const std::string& name, const std::optional<std::string>& contentType,
                              const std::optional<std::string>& extension, bool link) {
  // Uploads the content of one file. With a key the cloud file under it is replaced, and name and
  // parentNode are not used; without one a new file is made under parentNode. `link` asks for the
  // link to be recorded, which a file already linked doesn't need.
  auto api = cloudApi_;
  auto c = connection();
  auto cells = std::make_shared<JobCells>();
  std::string type = contentType.value_or("");
  // The worker reads the content through the screen's own connection,
  // which the job holds until it ends.
  startJob(
      [api, c, cells, id, key, parentNode, name, type] {
        auto rows = c->request("SELECT content FROM ProjectStructureContent WHERE content_id=?", rt::makeArray({id}))
                        ->results();
        // A file with no content row is sent as zero bytes.
        auto bytes = contentBytes(rows.empty() ? rt::Dynamic() : rows[0].get("content"));
        auto onError = [cells](const std::string& text) {
          std::lock_guard lock(cells->m);
          cells->error = text;
        };
        rt::Dynamic answer = key ? api->updateFile(*key, type, bytes, onError)
                                 : api->insertFile(nodeOf(parentNode), name, type, bytes, onError);
        std::lock_guard lock(cells->m);
        // Set before the error is raised: the failure callback reads the answer to add the
        // service's description.
        cells->result = answer;
        if (cells->error) throw rt::Error(*cells->error);
      },
      [this, api, cells, id, key, extension, contentType, link] {
        if (!screen_) return;
        // The upload counts as confirmed only if the answer names a file, so a null answer and one
        // without a key are refused alike.
        std::optional<std::string> sent = cells->result.isNull() ? std::nullopt : api->getItemKey(cells->result);
        if (!sent) {
          refuse("Error:", "The cloud storage did not confirm the upload.", 100);
          return;
        }
        if (!link) return;
        // For a replaced file the key it was addressed by is kept; for a new one the key is known
        // only from the answer. The buttons appear only once the link is stored.
        if (!linkProjectToCloudFileIfNotExists(id, key ? *key : *sent)) return;
        btnCloudRemoveLink->set_visible(true);
        btnCloudDiff->set_visible(ProjectHelper::getEditorType(extension, contentType) != EditorType::UNKNOWN);
      },
      [api, cells](const rt::Dynamic& error) { alertFailure(failureText(*api, error, cells->result)); });
}

void ProjectView::cloudUploadClicked() {
  auto api = cloudProvider();
  if (!api || !authorised(*api)) return;
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) return;
  rt::Dynamic found;
  selectRows(connection(), 100,
             ITEM_QUERY + std::to_string(cloudSystemId()) + " WHERE ps.Id=" +
                 std::to_string(selectedListProjectItem->data.asInt()),
             rt::Dynamic(), [&](const rt::Dynamic& row) { found = row; });
  if (found.isNull() || optInt(found.get("type")) != 1) return;
  int id = found.get("id").asInt();
  auto extension = optText(found.get("extension"));
  auto contentType = optText(found.get("content_type"));
  // A linked file is sent straight to its cloud file, without the picker and without a question.
  if (auto key = optText(found.get("cloudKey"))) {
    sendToCloud(id, key, rt::Dynamic(), "", contentType, extension, false);
    return;
  }
  std::string name = projectview::displayName(found);
  openCloudPicker(
      [this, api, id, name, extension, contentType] {
        closeCloudPicker(true);
        // Taken out before the selection is cleared, as it is still needed for the target folder
        // below.
        rt::Dynamic picked = selectedCloudNode;
        selectedCloudNode = rt::Dynamic();
        auto node = nodeOf(picked);
        // Choosing an existing cloud file replaces its content and links to it. One without a key
        // can't be addressed, so nothing is sent.
        if (node && !api->isFolder(node)) {
          if (auto key = api->getItemKey(node->item)) sendToCloud(id, key, rt::Dynamic(), "", contentType, extension, true);
          return;
        }
        // Checked only on this path, since replacing an existing file doesn't send the name.
        if (!projectview::isPathSafeName(name)) {
          refuse("Error:", "The file's name can't be used for a cloud file.");
          return;
        }
        sendToCloud(id, std::nullopt, picked, name, contentType, extension, true);
      },
      [this] {
        closeCloudPicker(true);
        selectedCloudNode = rt::Dynamic();
      },
      false);
}

// ---------------------------------------------------------------------------
// Comparing

void ProjectView::cloudDiffClicked() {
  auto api = cloudProvider();
  if (!api || !authorised(*api)) return;
  if (!selectedListProjectItem || selectedListProjectItem->data.isNull()) return;
  std::string itemId = std::to_string(selectedListProjectItem->data.asInt());
  rt::Dynamic found;
  // Content and link are read in one query; a file without a content row gives no result and the
  // click ends quietly.
  selectRows(connection(), 100,
             "SELECT ps.id, ps.type, ps.name, ps.extension, ps.content_type, c.content, cs.cloudKey FROM "
             "ProjectStructureContent c, ProjectStructure ps LEFT OUTER JOIN CloudStructure cs ON ps.id = "
             "cs.projectId AND cs.cloudId = " +
                 std::to_string(cloudSystemId()) + " WHERE ps.Id=" + itemId + " and c.content_id = " + itemId,
             rt::Dynamic(), [&](const rt::Dynamic& row) { found = row; });
  if (found.isNull()) return;
  auto key = optText(found.get("cloudKey"));
  if (optInt(found.get("type")) != 1 || !key) return;
  if (ProjectHelper::getEditorType(optText(found.get("extension")), optText(found.get("content_type"))) ==
      EditorType::UNKNOWN)
    return;
  // The local text is fixed at the click, so edits made while the cloud copy is on its way don't
  // enter the comparison.
  std::string local = bytesText(contentBytes(found.get("content")));
  std::string title = projectview::displayName(found);
  auto remote = std::make_shared<std::optional<std::string>>();
  // The callbacks hold the view weakly: neither the download nor a long comparison keeps a closed
  // view alive.
  std::weak_ptr<ProjectView> weak = std::static_pointer_cast<ProjectView>(shared_from_this());
  startJob(
      [api, key, remote] {
        std::optional<std::string> error;
        auto bytes = api->downloadFile(*key, rt::Dynamic(), [&error](const std::string& text) { error = text; });
        // A reported error goes to the failure callback; a missing reply without one leaves
        // `remote` empty and is reported as no data.
        if (error) throw rt::Error(*error);
        if (bytes) *remote = bytesText(bytes);
      },
      [weak, remote, local, title] {
        auto self = weak.lock();
        if (!self) return;
        // Tests for a missing reply, not for empty text: an empty cloud file is compared like
        // another.
        if (!*remote) {
          alertFailure(NO_DATA);
          return;
        }
        // The comparison of large files may take long: it runs on its own
        // thread, and Escape cancels it.
        auto cancelled = std::make_shared<bool>(false), finished = std::make_shared<bool>(false);
        // Both sides are marked the same way, so a line end of a different style is no difference,
        // while a missing one at the end of the file is.
        auto cancel = diff::compareInBackground(
            markLineEnds(local), markLineEnds(**remote),
            [weak, cancelled, finished, title](std::shared_ptr<const diff::CompareList> list) {
              *finished = true;
              // The finished comparison takes its cancel function away first, whether it was
              // cancelled or not, so Escape can't act on one that is over.
              if (auto v = weak.lock()) v->cancelCompare_ = nullptr;
              // A cancelled run ends silently; this comes before the null test so that cancelling
              // doesn't raise the failure alert.
              if (*cancelled) return;
              if (!list) {
                alertFailure("Can't compare two files!");
                return;
              }
              if (auto stage = ui::currentStage()) stage->addChild(std::make_shared<diff::WindowDiff>(*list, title));
            });
        // Without a stage it is done already: nothing is left to cancel.
        if (!*finished)
          self->cancelCompare_ = [cancel, cancelled] {
            *cancelled = true;
            cancel();
          };
      },
      [](const rt::Dynamic& error) { alertFailure(errorValueText(error)); });
}

}  // namespace view
