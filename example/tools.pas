unit tools;

{ Small helpers over the points of Types. }

interface

uses types;

function Distance2(const A, B: Types.TKolPoint): Integer;
function Mirror(const P: Types.TKolPoint): Types.TKolPoint;

implementation

function Distance2(const A, B: Types.TKolPoint): Integer;
var
  D: Types.TKolPoint;
begin
  D := Types.MakePoint(B.X - A.X, B.Y - A.Y);
  Result := D.X * D.X + D.Y * D.Y;
end;

function Mirror(const P: Types.TKolPoint): Types.TKolPoint;
begin
  Result := Types.MakePoint(-P.X, -P.Y);
end;

end.
