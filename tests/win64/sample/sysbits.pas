unit sysbits;

{ Facts that only the Windows API gives: this unit needs the Win64 units. }

interface

uses Windows, Messages;

function ThirdOf(N: Integer): Integer;
function UserMessage(Offset: Cardinal): Cardinal;
function HasProcessId: Boolean;
function TickCountRuns: Boolean;

implementation

{ Declared here rather than taken from the Windows unit: a unit with its own
  imports gets an import library (libimpsysbits.a) beside its unit files,
  which a program built on the compiled unit needs. }
function GetTickCount64: QWord; stdcall; external 'kernel32.dll' name 'GetTickCount64';

function ThirdOf(N: Integer): Integer;
begin
  { MulDiv of kernel32 rounds to the nearest integer: a third of 200 is 67. }
  Result := MulDiv(N, 1, 3);
end;

function UserMessage(Offset: Cardinal): Cardinal;
begin
  Result := WM_USER + Offset;
end;

function HasProcessId: Boolean;
begin
  Result := GetCurrentProcessId <> 0;
end;

function TickCountRuns: Boolean;
begin
  Result := GetTickCount64 <> 0;
end;

end.
