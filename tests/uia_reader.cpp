// What a Windows screen reader gets of a window, read through UI Automation
// as Narrator and NVDA read it: the tests' own client, built with MinGW.
//   uia_reader TITLE list
//     one line per element, the window's first, then its descendants in the
//     order a reader walks them, its fields after tabs: control type, name,
//     access key, accelerator key, "focusable", "focused", toggle state,
//     value (quoted), "editable" or "read-only", and its rectangle on the
//     screen (left,top,width,height); "-" where the element has no such
//     property or pattern, "?" where this UI Automation cannot answer;
//   uia_reader TITLE invoke NAME | toggle NAME
//     the Invoke or Toggle pattern of the element of that name, as a reader's
//     "activate" uses it;
//   uia_reader TITLE events SECONDS
//     "listening" once the handlers are in place, then for that long one line
//     per event a reader hears: "toggle NAME STATE", "value NAME VALUE",
//     "notification NAME TEXT", "tooltip NAME".
// Exits with 0; with 3 where this UI Automation routes no such pattern; with
// 1 and the reason on the standard error otherwise.
#include <initguid.h>
#include <windows.h>
#include <ole2.h>
#include <uiautomation.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Kept apart from the 1 that Fail returns, so a caller can tell a UI Automation that does not
// route the pattern from a real failure.
constexpr int UnansweredExit = 3;

// Returns 1 so that a caller can report and leave in one statement, `return Fail(...)`. Where
// there is no HRESULT to show, the default prints as 0x00000000.
int Fail(const char *what, HRESULT result = S_OK)
{
    std::fprintf(stderr, "uia_reader: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
    return 1;
}

void Print(const std::wstring &line)
{
    // UTF-8 on the standard output, whatever the console's code page.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
    // The first call only measures. Because the length is passed explicitly, no terminating null
    // is counted or written: a lone "é" is one wchar_t in and a size of 2 out. An empty line gives
    // size 0 and prints as a bare line break.
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), size, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    // With the output going to a pipe, the line would otherwise sit in the buffer; whoever waits
    // for "listening" or for an event must get it while Listen is still asleep.
    std::fflush(stdout);
}

// Takes ownership of the BSTR: it is copied, then freed, so the caller must not use or free it
// afterwards. Null gives an empty string.
std::wstring Taken(BSTR text)
{
    // SysStringLen reads the stored length, so a null character inside the text does not cut it
    // short.
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    // One element per line: a line break inside a text would start another.
    for (wchar_t &c : result) {
        // Tabs go too, since they separate the fields of a line. A name is therefore compared and
        // printed in this flattened form.
        if (c == L'\n' || c == L'\r' || c == L'\t')
            c = L' ';
    }
    return result;
}

// Gives null for a type not in the table; ControlType then prints the number instead, so an
// unlisted type still shows up in the list, as 50005 does for a hyperlink.
const wchar_t *ControlTypeName(CONTROLTYPEID type)
{
    switch (type) {
    case UIA_ButtonControlTypeId: return L"Button";
    case UIA_CheckBoxControlTypeId: return L"CheckBox";
    case UIA_EditControlTypeId: return L"Edit";
    case UIA_TextControlTypeId: return L"Text";
    case UIA_GroupControlTypeId: return L"Group";
    case UIA_PaneControlTypeId: return L"Pane";
    case UIA_WindowControlTypeId: return L"Window";
    case UIA_ToolTipControlTypeId: return L"ToolTip";
    case UIA_CustomControlTypeId: return L"Custom";
    case UIA_TitleBarControlTypeId: return L"TitleBar";
    case UIA_MenuBarControlTypeId: return L"MenuBar";
    default: return nullptr;
    }
}

std::wstring ControlType(IUIAutomationElement *element)
{
    CONTROLTYPEID type = 0;
    if (FAILED(element->get_CurrentControlType(&type)))
        return L"-";
    const wchar_t *name = ControlTypeName(type);
    return name ? name : std::to_wstring(type);
}

// An element with an empty name gives an empty string here, and "-" only if the call fails. Line
// turns the empty one into "-" for display, while Named and the event lines use it as it is.
std::wstring Name(IUIAutomationElement *element)
{
    BSTR name = nullptr;
    return SUCCEEDED(element->get_CurrentName(&name)) ? Taken(name) : L"-";
}

std::wstring OrDash(const std::wstring &text)
{
    return text.empty() ? L"-" : text;
}

// Only E_NOTIMPL becomes "?". Every other result, success included, becomes "-", which is why
// callers can use it as the starting text before they look at what came back.
std::wstring Unanswered(HRESULT result)
{
    return result == E_NOTIMPL ? L"?" : L"-";
}

// A property as the reader asks for it; "?" where UI Automation cannot answer.
std::wstring Property(IUIAutomationElement *element, PROPERTYID property)
{
    VARIANT value;
    VariantInit(&value);
    // TRUE asks UI Automation not to substitute a default value for a property the element does
    // not support. What comes back then is neither a string nor a boolean, and the "-" set below
    // stands.
    const HRESULT result = element->GetCurrentPropertyValueEx(property, TRUE, &value);
    std::wstring text = Unanswered(result);
    if (SUCCEEDED(result)) {
        if (value.vt == VT_BSTR)
            text = OrDash(Taken(value.bstrVal));
        else if (value.vt == VT_BOOL)
            text = value.boolVal ? L"yes" : L"-";
        // Taken has already freed the string of a VT_BSTR, so clearing that variant as well would
        // free it twice.
        if (value.vt != VT_BSTR)
            VariantClear(&value);
    }
    return text;
}

// The interface id comes from the pointer's type, so `id` and `Pattern` must name the same
// pattern. Callers test the pointer rather than the result before using it, and own the reference
// they get.
template <typename Pattern>
HRESULT GetPattern(IUIAutomationElement *element, PATTERNID id, Pattern **pattern)
{
    *pattern = nullptr;
    return element->GetCurrentPatternAs(id, __uuidof(Pattern), reinterpret_cast<void **>(pattern));
}

// Builds one line of the list in the order of fields given at the top of the file. A missing
// pattern or property still fills its column, so the tab positions stay fixed.
std::wstring Line(IUIAutomationElement *element)
{
    std::wstring toggle = L"-";
    IUIAutomationTogglePattern *togglePattern = nullptr;
    HRESULT result = GetPattern(element, UIA_TogglePatternId, &togglePattern);
    if (togglePattern) {
        ToggleState state = ToggleState_Off;
        // Whatever is neither on nor off is the third, indeterminate state, printed as "mixed".
        if (SUCCEEDED(togglePattern->get_CurrentToggleState(&state)))
            toggle = state == ToggleState_On ? L"on" : state == ToggleState_Off ? L"off" : L"mixed";
        togglePattern->Release();
    } else {
        toggle = Unanswered(result);
    }
    std::wstring value = L"-";
    std::wstring readOnly = L"-";
    IUIAutomationValuePattern *valuePattern = nullptr;
    result = GetPattern(element, UIA_ValuePatternId, &valuePattern);
    if (valuePattern) {
        BSTR text = nullptr;
        BOOL isReadOnly = FALSE;
        // The quotes tell an empty value, printed as "", from an element without the value
        // pattern, printed as -.
        if (SUCCEEDED(valuePattern->get_CurrentValue(&text)))
            value = L"\"" + Taken(text) + L"\"";
        if (SUCCEEDED(valuePattern->get_CurrentIsReadOnly(&isReadOnly)))
            readOnly = isReadOnly ? L"read-only" : L"editable";
        valuePattern->Release();
    } else {
        // Both columns come from the same pattern, so without it they share one answer.
        value = readOnly = Unanswered(result);
    }
    // UI Automation gives edges, the line wants sizes: left 100 and right 340 print as a width of
    // 240. Starting from zeros, a rectangle that is not filled in prints as 0,0,0,0.
    RECT box{};
    element->get_CurrentBoundingRectangle(&box);
    const std::wstring focusable = Property(element, UIA_IsKeyboardFocusablePropertyId);
    const std::wstring focused = Property(element, UIA_HasKeyboardFocusPropertyId);
    return ControlType(element) + L"\t" + OrDash(Name(element)) + L"\t" + Property(element, UIA_AccessKeyPropertyId)
           + L"\t" + Property(element, UIA_AcceleratorKeyPropertyId) + L"\t"
           + (focusable == L"yes" ? L"focusable" : focusable) + L"\t" + (focused == L"yes" ? L"focused" : focused)
           + L"\t" + toggle + L"\t" + value + L"\t" + readOnly + L"\t" + std::to_wstring(box.left) + L","
           + std::to_wstring(box.top) + L"," + std::to_wstring(box.right - box.left) + L","
           + std::to_wstring(box.bottom - box.top);
}

// Filled in by wmain before any command runs; List, Act and Listen rely on both pointers being
// set.
struct Reader
{
    IUIAutomation *automation = nullptr;
    IUIAutomationElement *window = nullptr;
};

int List(Reader &reader)
{
    // TreeScope_Descendants leaves out the window itself, so it is printed separately and first.
    Print(Line(reader.window));
    IUIAutomationCondition *all = nullptr;
    IUIAutomationElementArray *elements = nullptr;
    reader.automation->CreateTrueCondition(&all);
    const HRESULT found = reader.window->FindAll(TreeScope_Descendants, all, &elements);
    if (FAILED(found) || !elements)
        return Fail("FindAll failed", found);
    int count = 0;
    elements->get_Length(&count);
    for (int i = 0; i < count; ++i) {
        IUIAutomationElement *element = nullptr;
        if (SUCCEEDED(elements->GetElement(i, &element)) && element) {
            Print(Line(element));
            element->Release();
        }
    }
    return 0;
}

// Found by comparing names: Wine builds no condition on a text property.
IUIAutomationElement *Named(Reader &reader, const wchar_t *name)
{
    IUIAutomationCondition *all = nullptr;
    IUIAutomationElementArray *elements = nullptr;
    reader.automation->CreateTrueCondition(&all);
    reader.window->FindAll(TreeScope_Descendants, all, &elements);
    int count = 0;
    if (elements)
        elements->get_Length(&count);
    for (int i = 0; i < count; ++i) {
        IUIAutomationElement *element = nullptr;
        if (SUCCEEDED(elements->GetElement(i, &element)) && element) {
            // The match is exact, case included, and the first one in tree order wins when names
            // repeat. The element is returned with its reference still held, while those passed
            // over are released.
            if (Name(element) == name)
                return element;
            element->Release();
        }
    }
    return nullptr;
}

int Act(Reader &reader, const std::wstring &action, const wchar_t *name)
{
    IUIAutomationElement *element = Named(reader, name);
    if (!element)
        return Fail("no element of that name");
    HRESULT result = E_FAIL;
    // wmain lets only "invoke" and "toggle" through, so the other branch means toggle.
    if (action == L"invoke") {
        IUIAutomationInvokePattern *pattern = nullptr;
        result = GetPattern(element, UIA_InvokePatternId, &pattern);
        if (pattern)
            result = pattern->Invoke();
    } else {
        IUIAutomationTogglePattern *pattern = nullptr;
        result = GetPattern(element, UIA_TogglePatternId, &pattern);
        if (pattern)
            result = pattern->Toggle();
    }
    if (result == E_NOTIMPL) {
        // Called for its message only; its 1 is dropped in favour of the exit status 3.
        Fail("this UI Automation routes no such pattern", result);
        return UnansweredExit;
    }
    return SUCCEEDED(result) ? 0 : Fail("the element has no such pattern, or it refused", result);
}

// Prints the events a reader hears, as they come, on the thread UI Automation calls.
class Listener : public IUIAutomationPropertyChangedEventHandler,
                 public IUIAutomationEventHandler,
                 public IUIAutomationNotificationEventHandler
{
public:
    // Each base has its own vtable pointer, so the cast must pick the one that belongs to the
    // interface asked for. IUnknown goes through the first base every time, as COM identifies an
    // object by that pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (iid == IID_IUnknown || iid == IID_IUIAutomationPropertyChangedEventHandler)
            *object = static_cast<IUIAutomationPropertyChangedEventHandler *>(this);
        else if (iid == IID_IUIAutomationEventHandler)
            *object = static_cast<IUIAutomationEventHandler *>(this);
        else if (iid == IID_IUIAutomationNotificationEventHandler)
            *object = static_cast<IUIAutomationNotificationEventHandler *>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    // The counts are constants because the one listener is a static object in Listen: nothing may
    // delete it when a count runs out.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE HandlePropertyChangedEvent(IUIAutomationElement *sender, PROPERTYID property,
                                                         VARIANT value) override
    {
        // The variant belongs to the caller, so its string is copied here and not handed to Taken,
        // which would free it. Toggle states arrive as VT_I4, values as strings; any other type
        // prints as "?".
        std::wstring text = L"?";
        if (value.vt == VT_BSTR)
            text = L"\"" + std::wstring(value.bstrVal ? value.bstrVal : L"") + L"\"";
        else if (value.vt == VT_I4)
            text = value.lVal == ToggleState_On ? L"on" : value.lVal == ToggleState_Off ? L"off" : L"mixed";
        // Listen subscribes to two properties only, so what is not the toggle state is the value.
        // Another property added there needs its own word here.
        Print((property == UIA_ToggleToggleStatePropertyId ? L"toggle\t" : L"value\t") + Name(sender) + L"\t" + text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement *sender, EVENTID event) override
    {
        Print((event == UIA_ToolTipOpenedEventId ? L"tooltip\t" : L"event " + std::to_wstring(event) + L"\t")
              + Name(sender));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement *sender, NotificationKind,
                                                      NotificationProcessing, BSTR displayString, BSTR) override
    {
        Print(L"notification\t" + Name(sender) + L"\t" + std::wstring(displayString ? displayString : L""));
        return S_OK;
    }
};

int Listen(Reader &reader, int seconds)
{
    // Static, so that it outlives this function: the handlers stay registered when Listen returns.
    static Listener listener;
    PROPERTYID properties[] = {UIA_ToggleToggleStatePropertyId, UIA_ValueValuePropertyId};
    // The last argument is the length of `properties` and must change with it.
    HRESULT result = reader.automation->AddPropertyChangedEventHandlerNativeArray(
        reader.window, TreeScope_Subtree, nullptr, &listener, properties, 2);
    std::fprintf(stderr, "uia_reader: property change handler: %08lx\n", static_cast<unsigned long>(result));
    result = reader.automation->AddAutomationEventHandler(UIA_ToolTipOpenedEventId, reader.window,
                                                          TreeScope_Subtree, nullptr, &listener);
    std::fprintf(stderr, "uia_reader: tool tip handler: %08lx\n", static_cast<unsigned long>(result));
    IUIAutomation5 *automation5 = nullptr;
    // An older client object has no IUIAutomation5. The pointer then stays null, and the line
    // below reports the failed query instead of a registration.
    result = reader.automation->QueryInterface(IID_IUIAutomation5, reinterpret_cast<void **>(&automation5));
    if (automation5)
        result = automation5->AddNotificationEventHandler(reader.window, TreeScope_Subtree, nullptr, &listener);
    std::fprintf(stderr, "uia_reader: notification handler: %08lx\n", static_cast<unsigned long>(result));
    // Printed only after every registration has been tried, so a test that waits for this line
    // does not act too early.
    Print(L"listening");
    // The events arrive on other threads meanwhile, so this one has only to keep the process
    // alive: 5 means 5000 ms.
    Sleep(DWORD(seconds) * 1000);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 3)
        return Fail("usage: uia_reader TITLE list | invoke NAME | toggle NAME | events SECONDS");
    const std::wstring action = argv[2];
    // In the multithreaded apartment handlers are called without a message loop here. A
    // single-threaded one would need this thread to pump messages, which the Sleep in Listen does
    // not do.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return Fail("CoInitializeEx failed");
    Reader reader;
    // The newer object first: only it offers notification events.
    HRESULT created = CoCreateInstance(CLSID_CUIAutomation8, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                       reinterpret_cast<void **>(&reader.automation));
    if (FAILED(created))
        created = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                   reinterpret_cast<void **>(&reader.automation));
    if (FAILED(created))
        return Fail("no UI Automation client here (CUIAutomation)", created);
    // Looks at top-level windows only and compares the whole title, not a part of it.
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window)
        return Fail("no window of that title");
    const HRESULT opened = reader.automation->ElementFromHandle(window, &reader.window);
    if (FAILED(opened) || !reader.window)
        return Fail("ElementFromHandle failed", opened);
    if (action == L"list")
        return List(reader);
    // The count is checked because argv[3] is read next; without it the call falls through to the
    // usage message. _wtoi gives 0 for text that is no number, which ends the listening at once.
    if (action == L"events" && argc == 4)
        return Listen(reader, _wtoi(argv[3]));
    if ((action == L"invoke" || action == L"toggle") && argc == 4)
        return Act(reader, action, argv[3]);
    return Fail("usage: uia_reader TITLE list | invoke NAME | toggle NAME | events SECONDS");
}
