unit sysbits;

{ Facts that only the Windows API gives: this unit needs the Win64 units. }

interface

uses Windows, Messages;

function ThirdOf(N: Integer): Integer;
function UserMessage(Offset: Cardinal): Cardinal;
function HasProcessId: Boolean;

implementation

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

end.
