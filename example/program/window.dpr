program window;

{ A window program on the ported example library: it registers a window
  class, makes a message-only window (it needs no screen, so it runs under
  Wine without one), posts itself a message and runs the message loop. The
  window procedure answers with a library call, and the program ends with
  that answer as its exit status: a third of 200, rounded by kernel32's
  MulDiv, is 67. }

{$APPTYPE GUI}

uses
  Windows, Messages, kol, koltypes;

const
  kAsk = WM_USER + 1;
  { The parent that makes a window message-only; Free Pascal's Windows unit
    does not declare it. }
  kMessageOnly = HWND(-3);

function WindowProc(Wnd: HWND; Msg: UINT; WParam: WPARAM; LParam: LPARAM): LRESULT; stdcall;
begin
  if Msg = kAsk then
  begin
    PostQuitMessage(ThirdWay(MakePoint(0, 0), MakePoint(Integer(WParam), 0)).X);
    Result := 0;
  end
  else
    Result := DefWindowProc(Wnd, Msg, WParam, LParam);
end;

var
  WindowClass: TWndClass;
  Wnd: HWND;
  Msg: TMsg;
begin
  FillChar(WindowClass, SizeOf(WindowClass), 0);
  WindowClass.lpfnWndProc := @WindowProc;
  WindowClass.hInstance := HInstance;
  WindowClass.lpszClassName := 'KolExampleWindow';
  if RegisterClass(WindowClass) = 0 then
    Halt(2);
  Wnd := CreateWindowEx(0, 'KolExampleWindow', 'example', 0, 0, 0, 0, 0, kMessageOnly, 0,
    HInstance, nil);
  if Wnd = 0 then
    Halt(3);
  PostMessage(Wnd, kAsk, 200, 0);
  while GetMessage(Msg, 0, 0, 0) do
  begin
    TranslateMessage(Msg);
    DispatchMessage(Msg);
  end;
  DestroyWindow(Wnd);
  Halt(Msg.WParam);
end.
