unit kol;

{ The main unit of the Win64 sample library. }

interface

{$I delphidef.inc}

uses
  SysUtils, Windows, sysbits;

function Report: string;
function Larger(A, B: Integer): Integer;

implementation

function Report: string;
begin
  Result := Format('third of 200: %d', [sysbits.ThirdOf(200)]);
end;

{$ifdef asm_version}
{ 32-bit code: PUSHAD and POPAD do not exist in 64-bit mode, so this part
  must be switched off for a Win64 build. }
function Larger(A, B: Integer): Integer; assembler;
asm
  PUSHAD
  CMP EAX, EDX
  JGE @@done
  MOV EAX, EDX
@@done:
  POPAD
end;
{$else}
function Larger(A, B: Integer): Integer;
begin
  if A > B then
    Result := A
  else
    Result := B;
end;
{$endif}

end.
