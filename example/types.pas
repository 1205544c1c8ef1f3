unit types;

{ Plane points for the example library. The name is shared with a unit of
  the compiler's own run-time library, which is why the port renames it. }

interface

type
  TKolPoint = record
    X, Y: Integer;
  end;

function MakePoint(AX, AY: Integer): TKolPoint;
function AddPoints(const A, B: TKolPoint): TKolPoint;

implementation

function MakePoint(AX, AY: Integer): TKolPoint;
begin
  Result.X := AX;
  Result.Y := AY;
end;

function AddPoints(const A, B: TKolPoint): TKolPoint;
begin
  Result := MakePoint(A.X + B.X, A.Y + B.Y);
end;

end.
